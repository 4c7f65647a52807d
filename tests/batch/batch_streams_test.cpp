// "-" as an input, "-o -", and what a run says when a standard stream or an input fails.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch/batch_test_support.h"
#include "support/json_reader.h"
#include "support/sauce_fixture.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;
using testing::Slurp;
using testing::TempDir;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(line.substr(from, tab - from));
  fields.push_back(line.substr(from, line.find('\n', from) - from));
  return fields;
}

// Longer than the blocks a run reads, so the end of a stream is judged after much has gone by.
std::string Long(const std::string& tail) {
  std::string text;
  while (text.size() < 200'000) text += "@X1FA line of text @X4Ein colours\r\n";
  return text + tail;
}

struct Stream {
  const char* name;
  std::string bytes;
};

const Stream kStreams[] = {
    {"marked", Long("last\r\n\x1a")},
    {"unended", Long("last")},
    {"record_with_every_comment_line", Long("last\r\n" + testing::SauceTail(255))},
    {"record_without_comments", Long("last" + testing::SauceTail(0))},
    {"two_bytes", "\r\n"},
    {"empty", ""},
};

// What is read through "-" comes out as the same bytes named as a file would.
TEST(BatchStandardInput, EveryReadingModeGivesWhatTheNamedFileGives) {
  TempDir dir;
  const Args modes[] = {{"--ansi"},      {"--ascii"},           {"--cat"},
                        {"--cat", "-m"}, {"--ansi", "-o", "-"}, {"--cat", "-o", "-"}};
  for (const Stream& s : kStreams) {
    SCOPED_TRACE(s.name);
    dir.Write("doc", s.bytes);
    for (const Args& mode : modes) {
      Args named = mode, fed = mode;
      named.push_back("doc");
      fed.push_back("-");
      const auto expected = testing::Run(named);
      const auto run = testing::RunFed(fed, s.bytes);
      EXPECT_EQ(run.status, 0) << mode[0] << " " << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(run.out == expected.out)
          << mode[0] << ": " << run.out.size() << " bytes, not " << expected.out.size();
    }
    const auto run = testing::RunFed({"--ascii", "-", "-o", "out"}, s.bytes);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Slurp("out"), testing::Run({"--ascii", "doc"}).out);
    std::filesystem::remove("out");
  }
}

// A stream has no directory entry: no name, date, time or attributes; the rest is the file's.
TEST(BatchStandardInput, InfoJudgesTheStreamsEndingAsAFilesAndCountsItsBytes) {
  TempDir dir;
  for (const Stream& s : kStreams) {
    SCOPED_TRACE(s.name);
    dir.Write("doc", s.bytes);
    const std::vector<std::string> file = Fields(testing::Run({"--info", "doc"}).out);
    const auto run = testing::RunFed({"--info", "-o", "-", "-"}, s.bytes);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected = file;
    expected[0] = "-";
    expected[1] = expected[2] = expected[3] = expected[5] = "";
    EXPECT_EQ(Fields(run.out), expected);

    const auto json = testing::RunFed({"--info", "--json", "-"}, s.bytes);
    const auto values = testing::JsonReader::Object(json.out);
    ASSERT_TRUE(values.has_value()) << json.out;
    EXPECT_EQ(values->at("file"), "-");
    EXPECT_EQ(values->at("date"), "null");
    EXPECT_EQ(values->at("size"), std::to_string(s.bytes.size()));
  }
  const auto run = testing::RunFed({"--info", "--json", "-"}, Long("x\r\n" + testing::SauceTail(255, "Far away")));
  EXPECT_NE(run.out.find("\"eof\":true,\"crlf\":true,\"line_ends\":\"CR "
                         "LF\",\"lf_lines\":false,\"dialect\":\"pcboard\",\"dialect_reason\":\"11430 @X "
                         "codes\",\"sauce\":{\"title\":\"Far away\""),
            std::string::npos)
      << run.out;
}

TEST(BatchStandardInput, ADirectoryThereIsNamedAsOne) {
  TempDir dir;
  for (const char* mode : {"--ansi", "--cat", "--info"}) {
    PosixDos dos = dir.Dos(PosixDos::Paths::kLinux);
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    const auto run = testing::RunWith(dos, {mode, "-"}, false, folder);
    ::close(folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: standard input: Is a directory\n") << mode;
    EXPECT_EQ(run.out, "") << mode;
  }
}

TEST(BatchInputs, AFolderIsNamedAsOneInEveryMode) {
  TempDir dir;
  dir.MakeDir("sub");
  const Args modes[] = {{"--ansi"}, {"--ascii"}, {"--cat"}, {"--info"}, {"--info", "--json"}, {"--fix", "add-eof"}};
  for (Args args : modes) {
    args.push_back("sub");
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: sub: Is a directory\n") << args[0];
    EXPECT_EQ(run.out, "") << args[0];
  }
}

// Standard output gets nothing of a file that could not be read, not even a colour reset.
TEST(BatchCat, AFileThatCannotBeReadWritesNothing) {
  TempDir dir;
  dir.Write("doc", "@X1Fhi");
  dir.Write("empty", "");
  dir.MakeDir("sub");
  const std::string drawn = testing::Run({"--cat", "doc"}).out;
  const std::pair<Args, std::string> cases[] = {
      {{"--cat", "gone"}, ""},
      {{"--cat", "sub"}, ""},
      {{"--cat", "empty"}, ""},
      {{"--cat", "gone", "doc", "sub"}, drawn},
  };
  for (const auto& [args, out] : cases) EXPECT_EQ(testing::Run(args).out, out) << args[1];
}

// Standard output whose reader has gone: said once, naming it, and nothing more is tried.
TEST(BatchStandardOutput, AReaderThatHasGoneIsNamedOnce) {
  TempDir dir;
  dir.Write("doc", std::string(300'000, 'x') + "\r\n");
  dir.Write("other", "y\r\n");
  std::string tall;  // a canvas drawn in pieces on threads
  for (int row = 0; row < 5000; ++row) tall += "\x1b[3" + std::to_string(row % 8) + "mrow\r\n";
  dir.Write("tall.ans", tall);
  const Args cases[] = {
      {"--ascii", "doc"},         {"--ansi", "doc", "-o", "-"},
      {"--cat", "doc", "other"},  {"--cat", "tall.ans", "other"},
      {"--info", "doc", "other"}, {"--fix", "add-eof", "--dry-run", "doc", "other"},
  };
  const testing::IgnoredSigpipe ignored;
  for (const Args& args : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    BatchStreams streams;
    streams.out = fds[1];
    streams.err = testing::AnonymousFile();
    PosixDos dos = dir.Dos(PosixDos::Paths::kLinux);
    EXPECT_EQ(RunBatch(ParseBatchOptions(args), dos, streams), 1);
    ::close(fds[1]);
    // The file after is not tried.
    const std::string summary = args.back() != "other" ? ""
                                : args[0] == "--fix"   ? "tavix: 0 would be written, 1 failed, 1 skipped\n"
                                                       : "tavix: 0 written, 1 failed, 1 skipped\n";
    EXPECT_EQ(testing::ReadBackAndClose(streams.err), "tavix: standard output: Broken pipe\n" + summary) << args[0];
  }
  EXPECT_EQ(Slurp("doc").back(), '\n');  // the dry run changed nothing
}

}  // namespace
}  // namespace tavix
