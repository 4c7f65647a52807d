// What scripts and pipelines read: --cat's colours or its plain text, --ascii in UTF-8, -o
// onto standard output, and --info's forms for a TSV or a JSON reader.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <ctime>

#include "batch/batch_test_support.h"
#include "support/json_reader.h"
#include "support/sauce_fixture.h"

namespace tavix {
namespace {

using testing::Slurp;
using testing::TempDir;

// A run with standard output a terminal, or not, as --color=auto asks.
testing::BatchRun RunOnTerminal(const std::vector<std::string>& args, bool terminal) {
  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  return testing::RunWith(dos, args, false, -1, [&](BatchStreams& s) { s.outIsTerminal = terminal; });
}

// Every SGR sequence taken out.
std::string WithoutSgr(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "\x1b[") != 0) {
      out += text[at];
      continue;
    }
    const std::size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || text[end] != 'm') return out + text.substr(at);  // no SGR: left for the test to see
    at = end;
  }
  return out;
}

// PCBoard codes, control and line-drawing glyphs, and a line the view cuts.
const std::string kColoured = "@X1FHi\x01 \xB0\xDB\r\n@X4E\xC4@X07 x\r\n" + std::string(85, 'z') + "\r\n";

TEST(BatchCatColour, NeverWritesTheCharactersAloneInUtf8) {
  TempDir dir;
  dir.Write("doc", kColoured);
  dir.Write("art.ans", "\x1b[1;31mred\x1b[0m \x1b[44m\xB1\xB1\x1b[2;1Hnext\r\n");
  const auto run = testing::Run({"--cat", "--color=never", "doc"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Hi\xE2\x98\xBA \xE2\x96\x91\xE2\x96\x88\n"  // 01h, B0h and DBh as their glyphs
            "\xE2\x94\x80 x\n" +
                std::string(80, 'z') + "\n" + std::string(5, 'z') + "\n");
  // Whatever the mode, the layout or the pace, never is always with its SGR sequences taken out.
  const std::vector<std::vector<std::string>> forms = {{"doc"},
                                                       {"art.ans"},
                                                       {"--layout=view", "doc"},
                                                       {"-m", "art.ans", "doc"},
                                                       {"--blink=ice", "-j", "2", "art.ans", "doc"}};
  for (std::vector<std::string> form : forms) {
    SCOPED_TRACE(::testing::PrintToString(form));
    form.insert(form.begin(), "--cat");
    const std::string always = testing::Run(form).out;
    form.push_back("--color=never");
    const std::string never = testing::Run(form).out;
    EXPECT_EQ(never.find('\x1b'), std::string::npos) << never;
    EXPECT_EQ(never, WithoutSgr(always));
    EXPECT_NE(never, always);
  }
}

TEST(BatchCatColour, AutoColoursOnlyATerminal) {
  TempDir dir;
  dir.Write("doc", kColoured);
  const std::string always = testing::Run({"--cat", "doc"}).out;
  EXPECT_EQ(testing::Run({"--cat", "--color=always", "doc"}).out, always);
  EXPECT_EQ(always.substr(0, 12), "\x1b[0;97;44mHi");
  EXPECT_EQ(RunOnTerminal({"--cat", "--color=auto", "doc"}, true).out, always);
  EXPECT_EQ(RunOnTerminal({"--cat", "--color=auto", "doc"}, false).out, WithoutSgr(always));
  EXPECT_EQ(RunOnTerminal({"--cat", "doc"}, false).out, always);  // so that --cat FILE | less -R has them
}

TEST(BatchCatColour, WithoutAFileCatReadsStandardInput) {
  TempDir dir;
  dir.Write("doc", kColoured);
  EXPECT_EQ(testing::RunFed({"--cat", "--color=never"}, kColoured).out,
            testing::Run({"--cat", "--color=never", "doc"}).out);
}

// Code page 437 as iconv turns it: ASCII stays, each byte from 80h its character; the SAUCE
// record, which would say the text is code page 437, stays out.
TEST(BatchAsciiUtf8, WritesTheExportedTextInUtf8) {
  TempDir dir;
  dir.Write("doc.pcb", "@X1FHi \xB0\xDB\x01\x1b[1m\r\n@X4E\xC4\xE1\x7F\r\n" + testing::SauceTail(1));
  auto run = testing::Run({"--ascii", "--utf8", "doc.pcb"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Hi \xE2\x96\x91\xE2\x96\x88\x01\x1b[1m\r\n\xE2\x94\x80\xC3\x9F\x7F\r\n");
  EXPECT_EQ(testing::Run({"--ascii", "doc.pcb"}).out.substr(0, 18), "Hi \xB0\xDB\x01\x1b[1m\r\n\xC4\xE1\x7F\r\n\x1a");
  // A canvas of another dialect as text: 100 columns, which no reader of text takes without a
  // record; UTF-8 is read back by none, and goes without one all the same.
  std::string tail = testing::SauceTail(0);
  const std::size_t r = tail.size() - 128;
  tail[r + 94] = 1, tail[r + 95] = 1, tail[r + 96] = 100;
  dir.Write("wide.ans", "\x1b[31m\xC9\xCD\xBB" + std::string(100, 'w') + tail);
  EXPECT_EQ(testing::Run({"--to", "text", "--no-sauce", "wide.ans"}).status, 1);
  run = testing::Run({"--to", "text", "--utf8", "wide.ans", "-o", "wide.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp("wide.txt"),
            "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97" + std::string(97, 'w') + "\r\n" + std::string(3, 'w') + "\r\n");
}

TEST(BatchAsciiUtf8, AgreesWithIconv) {
  const iconv_t cd = ::iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 in this iconv";
  TempDir dir;
  std::string doc;
  for (int c = 0x20; c < 0x100; ++c)
    if (c != '@') doc += static_cast<char>(c);
  dir.Write("doc", doc + "\r\n");
  std::string cp437 = testing::Run({"--ascii", "doc"}).out;
  const std::string utf8 = testing::Run({"--ascii", "--utf8", "doc"}).out;
  std::string converted(cp437.size() * 4, '\0');
  char* in = cp437.data();
  char* out = converted.data();
  std::size_t inLeft = cp437.size(), outLeft = converted.size();
  ASSERT_NE(::iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
  ::iconv_close(cd);
  converted.resize(converted.size() - outLeft);
  EXPECT_EQ(utf8, converted);
}

// -o to what is standard output writes there: no file is made beside it, nothing replaced.
TEST(BatchStandardOutputPaths, AreWrittenAsStandardOutput) {
  TempDir dir;
  dir.Write("doc", "@X1FHi\r\n");
  const std::string out = testing::Run({"--ascii", "doc"}).out;
  EXPECT_EQ(testing::Run({"--ascii", "doc", "-o", "/dev/stdout"}).out, out);

  // A pipe, named as the run's standard output, and a FIFO opened as it.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string named = "/proc/self/fd/" + std::to_string(fds[1]);
  EXPECT_TRUE(NamesStandardOutput(named, fds[1]));
  int other[2];
  ASSERT_EQ(::pipe(other), 0);
  EXPECT_FALSE(NamesStandardOutput(named, other[1]));
  ::close(other[0]);
  ::close(other[1]);
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  const int fifo = ::open("fifo", O_RDWR);
  ASSERT_GE(fifo, 0);
  EXPECT_TRUE(NamesStandardOutput("fifo", fifo));
  EXPECT_FALSE(NamesStandardOutput("fifo", fds[1]));
  EXPECT_FALSE(NamesStandardOutput("doc", fds[1]));
  const BatchOptions options = ParseBatchOptions({"--ascii", "doc", "-o", "fifo"},
                                                 [&](const std::string& p) { return NamesStandardOutput(p, fifo); });
  ASSERT_EQ(options.error, "");
  BatchStreams streams;
  streams.out = fifo;
  streams.err = testing::AnonymousFile();
  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  EXPECT_EQ(RunBatch(options, dos, streams), 0);
  EXPECT_EQ(testing::ReadBackAndClose(streams.err), "");
  std::string got(out.size() + 1, '\0');
  EXPECT_EQ(::read(fifo, got.data(), got.size()), static_cast<ssize_t>(out.size()));
  got.resize(out.size());
  EXPECT_EQ(got, out);
  ::close(fifo);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);  // doc and fifo alone
  // A plain file that is standard output is a file as ever: not replaced without --force.
  dir.Write("taken", "old");
  const int file = ::open("taken", O_RDWR);
  EXPECT_FALSE(NamesStandardOutput("taken", file));
  ::close(file);
}

// The tab-separated lines split into the same fields as their header; sizes without commas.
TEST(BatchInfoForms, AHeaderOverRowsOfItsColumns) {
  TempDir dir;
  dir.Write("big.pcb", std::string(1500, 'x') + "\r\n");
  dir.Write("art.ans", "\x1b[31mart\r\n" + testing::SauceTail(2));
  const auto run = testing::Run({"--info", "--header", "--bytes", "big.pcb", "gone", "art.ans"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::vector<std::string>> rows;
  for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::vector<std::string>& row = rows.emplace_back();
    const std::string line = run.out.substr(at, end - at);
    for (std::size_t from = 0, tab = 0; tab != std::string::npos; from = tab + 1) {
      tab = line.find('\t', from);
      row.push_back(line.substr(from, tab - from));
    }
  }
  ASSERT_EQ(rows.size(), 3u) << run.out;
  for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
  std::map<std::string, std::string> big, art;
  for (std::size_t i = 0; i < rows[0].size(); ++i) big[rows[0][i]] = rows[1][i], art[rows[0][i]] = rows[2][i];
  EXPECT_EQ(big.at("file"), "big.pcb");
  EXPECT_EQ(big.at("size"), "1502");
  EXPECT_EQ(big.at("line_ends"), "CR LF");
  EXPECT_EQ(art.at("dialect"), "ansi");
  EXPECT_EQ(art.at("sauce_title"), "Title \xE2\x86\x92\xE2\x99\xAA\xE2\x97\x99");
  EXPECT_EQ(art.at("sauce_date"), "19940317");
  EXPECT_EQ(art.at("sauce_comments").substr(0, 7), "comment");
  EXPECT_NE(testing::Run({"--info", "big.pcb"}).out.find("\t1,502\t"), std::string::npos);
  // The header comes once, before the first file, over several processes too.
  EXPECT_EQ(testing::Run({"--info", "--header", "--bytes", "-j", "2", "big.pcb", "gone", "art.ans"}).out, run.out);
}

// A file's date and time local, in ISO 8601; a record's date a day; a stream has none.
TEST(BatchInfoForms, JsonDatesInIso8601) {
  TempDir dir;
  dir.Write("art.ans", "art\r\n" + testing::SauceTail(0));
  std::tm local{};
  local.tm_year = 2027 - 1900, local.tm_mon = 0, local.tm_mday = 2, local.tm_hour = 21, local.tm_min = 59;
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "art.ans", times, 0), 0);
  const auto run = testing::Run({"--info", "--json", "art.ans"});
  const auto values = testing::JsonReader::Object(run.out);
  ASSERT_TRUE(values.has_value()) << run.out;
  EXPECT_EQ(values->at("date"), "2027-01-02T21:59:00");
  EXPECT_EQ(values->at("time"), "21:59:00");
  EXPECT_EQ(values->at("sauce.date"), "1994-03-17");
  const auto fed = testing::JsonReader::Object(testing::RunFed({"--info", "--json", "-"}, "x").out);
  ASSERT_TRUE(fed.has_value());
  EXPECT_EQ(fed->at("date"), "null");
  EXPECT_EQ(fed->at("time"), "null");
}

// Over several files --json is one array of their objects, --json-lines an object a line;
// one file is one object either way, and a file that fails has its line on standard error.
TEST(BatchInfoForms, JsonOverSeveralFiles) {
  TempDir dir;
  dir.Write("a.pcb", "@X1Fa\r\n");
  dir.Write("b.ans", "\x1b[31mb\r\n");
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    auto run = testing::Run({"--info", "--json", "-j", jobs, "a.pcb", "gone", "b.ans"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: gone: No such file or directory\ntavix: 2 written, 1 failed, 0 skipped\n");
    const auto array = testing::JsonReader::Objects(run.out);
    ASSERT_TRUE(array.has_value()) << run.out;
    ASSERT_EQ(array->size(), 2u);
    EXPECT_EQ(array->at(0).at("file"), "a.pcb");
    EXPECT_EQ(array->at(1).at("dialect"), "ansi");
    EXPECT_EQ(run.out.front(), '[');
    EXPECT_EQ(run.out.back(), '\n');

    run = testing::Run({"--info", "--json-lines", "-j", jobs, "a.pcb", "gone", "b.ans"});
    const std::size_t cut = run.out.find('\n');
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    const auto first = testing::JsonReader::Object(run.out.substr(0, cut));
    const auto second = testing::JsonReader::Object(run.out.substr(cut + 1));
    ASSERT_TRUE(first.has_value() && second.has_value()) << run.out;
    EXPECT_EQ(first->at("file"), "a.pcb");
    EXPECT_EQ(second->at("file"), "b.ans");
  }
  EXPECT_EQ(testing::Run({"--info", "--json", "gone", "lost"}).out, "[\n]\n");
  EXPECT_TRUE(testing::JsonReader::Objects("[\n]\n").has_value());
  const std::string one = testing::Run({"--info", "--json", "a.pcb"}).out;
  EXPECT_TRUE(testing::JsonReader::Object(one).has_value()) << one;
  EXPECT_EQ(testing::Run({"--info", "--json-lines", "a.pcb"}).out, one);
}

}  // namespace
}  // namespace tavix
