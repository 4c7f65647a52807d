#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch/batch_test_support.h"
#include "support/ownership.h"
#include "support/sauce_fixture.h"

namespace tavix {
namespace {

using testing::SauceTail;
using testing::Slurp;
using testing::TempDir;

// Names a DOS layer would fold, split or alias, each beside the file it would take instead.
const std::vector<std::pair<std::string, std::string>> kTwins = {
    {"a\\b.pcb", "backslash"}, {"a/b.pcb", "sub"},  {"x.pcb", "lower"},       {"X.PCB", "upper"},
    {"q*.pcb", "star"},        {"qq.pcb", "other"}, {"New User.pcb", "long"},
};

class BatchPaths : public ::testing::Test {
 protected:
  BatchPaths() {
    for (const auto& [name, text] : kTwins) dir.Write(name, text);
  }
  // Every file as it is now, to see which one a run changed.
  std::vector<std::string> All() const {
    std::vector<std::string> all;
    for (const auto& [name, text] : kTwins) all.push_back(Slurp(name));
    return all;
  }
  TempDir dir;
};

// Each mode reads, reports on and changes exactly the file named, as cat would open it.
TEST_F(BatchPaths, EveryModeUsesTheFileNamedAsGiven) {
  for (const auto& [name, text] : kTwins) {
    SCOPED_TRACE(name);
    auto run = testing::Run({"--ascii", name});
    EXPECT_EQ(run.out, text + "\r\n");
    run = testing::Run({"--cat", "-m", name});
    EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
    run = testing::Run({"--info", name});
    const std::string base = name.substr(name.rfind('/') + 1);
    EXPECT_EQ(run.out.substr(0, name.size() + base.size() + 2), name + "\t" + base + "\t");

    std::vector<std::string> expected = All();
    for (std::size_t i = 0; i < kTwins.size(); ++i)
      if (kTwins[i].first == name) expected[i] += '\x1a';
    run = testing::Run({"--fix", "add-eof", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(All(), expected);
    run = testing::Run({"--fix", "remove-eof", name});
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

TEST_F(BatchPaths, NoCaseFoldingAliasesOrDrives) {
  for (const char* name : {"NEWUSE~1.PCB", "new user.pcb", "A\\B.PCB", "Qq.pcb", "C:\\x.pcb", "q?.pcb"}) {
    for (const char* mode : {"--ascii", "--cat", "--info"}) {
      const auto run = testing::Run({mode, name});
      EXPECT_EQ(run.status, 1) << mode << " " << name;
      EXPECT_EQ(run.err, std::string("tavix: ") + name + ": No such file or directory\n") << mode;
    }
    const auto before = All();
    EXPECT_EQ(testing::Run({"--fix", "add-eof", name}).status, 1);
    EXPECT_EQ(All(), before);
  }
}

// Sparse files of 3, 4 and 5 GiB: whole sizes, endings read at the real end, the mark added
// there and nowhere else.
TEST(BatchSizes, FilesPastTwoAndFourGibibytes) {
  TempDir dir;
  for (std::uint64_t gib : {3, 4, 5}) {
    const std::uint64_t size = gib << 30;
    SCOPED_TRACE(gib);
    dir.Write("big", "");
    if (::truncate("big", static_cast<off_t>(size)) != 0) GTEST_SKIP() << "no sparse file of " << gib << " GiB here";
    {
      std::ofstream end("big", std::ios::binary | std::ios::in);
      end.seekp(static_cast<std::streamoff>(size - 3));
      end << "\r\n\x1a";
    }
    auto run = testing::Run({"--info", "--json", "big"});
    EXPECT_NE(run.out.find("\"size\":" + std::to_string(size) + ","), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"eof\":true,\"crlf\":true"), std::string::npos) << run.out;

    run = testing::Run({"--fix", "remove-eof", "big"});
    EXPECT_EQ(run.out, "big: removed end-of-file mark\n");
    EXPECT_EQ(std::filesystem::file_size("big"), size - 1);
    run = testing::Run({"--fix", "add-eof", "big"});
    EXPECT_EQ(run.out, "big: added end-of-file mark\n");
    EXPECT_EQ(std::filesystem::file_size("big"), size);
    std::ifstream in("big", std::ios::binary);
    std::string last(3, ' ');
    in.seekg(static_cast<std::streamoff>(size - 3)).read(last.data(), 3);
    EXPECT_EQ(last, "\r\n\x1a");
    if (size > (4ull << 30)) {
      char at4g = 'x';  // where a 32-bit length would have put the mark
      in.seekg(0xFFFFFFFF).get(at4g);
      EXPECT_EQ(at4g, '\0');
    }
    std::filesystem::remove("big");
  }
}

// The text before a SAUCE record is what --info and --fix judge and mend; the record and its
// comments come out whole and last, and its mark is never removed.
TEST(BatchSauce, TheRecordStaysWholeAndLast) {
  TempDir dir;
  const std::string tail = SauceTail(2);
  struct Case {
    const char* action;
    std::string before, after, said;
  };
  const Case cases[] = {
      {"insert-crlf", "art" + tail, "art\r\n" + tail, "inserted CR/LF"},
      {"insert-crlf", "art\r\n" + tail, "art\r\n" + tail, "nothing to do: ends with CR/LF"},
      {"remove-crlf", "art\n\r" + tail, "art" + tail, "removed CR/LF"},
      {"remove-crlf", "art" + tail, "art" + tail, "nothing to do: does not end with CR/LF"},
      {"add-eof", "art" + tail, "art" + tail, "nothing to do: has an end-of-file mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.said);
    dir.Write("art.pcb", c.before);
    const auto run = testing::Run({"--fix", c.action, "art.pcb"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "art.pcb: " + c.said + "\n");
    EXPECT_EQ(Slurp("art.pcb"), c.after);
  }
  dir.Write("art.pcb", "art\r\n" + tail);
  for (bool dry : {true, false}) {
    std::vector<std::string> args = {"--fix", "remove-eof", "art.pcb"};
    if (dry) args.push_back("--dry-run");
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tavix: art.pcb: End-of-file mark belongs to the SAUCE record after it; kept\n");
  }
  EXPECT_EQ(Slurp("art.pcb"), "art\r\n" + tail);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
  const auto run = testing::Run({"--info", "art.pcb"});
  EXPECT_NE(run.out.find(
                "\tA\tYes\tYes\tTitle \xE2\x86\x92\xE2\x99\xAA\xE2\x97\x99\tAuthor\tGroup\tCR LF\tpcboard\tno codes\t"),
            std::string::npos)
      << run.out;
}

// The corpus's BS-ALOVE.PCB holds "SAUCE00" inside its text, not as its last 128 bytes: no
// record, so its own final mark is where CR/LF goes. With a record appended after its text,
// the record stays last.
TEST(BatchSauce, CorpusArtWithAndWithoutARecord) {
  const std::filesystem::path art = std::filesystem::path(TAVIX_CORPUS_DIR) / "BS-ALOVE.PCB";
  if (!std::filesystem::exists(art)) GTEST_SKIP() << "no corpus at " << TAVIX_CORPUS_DIR;
  TempDir dir;
  const std::string original = Slurp(art);
  ASSERT_EQ(original.back(), '\x1a');
  const std::string text = original.substr(0, original.size() - 1);
  dir.Write("plain.pcb", original);
  dir.Write("sauced.pcb", text + SauceTail(1));
  EXPECT_EQ(testing::Run({"--fix", "insert-crlf", "plain.pcb", "sauced.pcb"}).status, 0);
  EXPECT_EQ(Slurp("plain.pcb"), text + "\r\n\x1a");
  EXPECT_EQ(Slurp("sauced.pcb"), text + "\r\n" + SauceTail(1));
  const auto run = testing::Run({"--info", "--json", "plain.pcb"});
  EXPECT_NE(run.out.find("\"sauce\":null"), std::string::npos) << run.out;
}

// --force puts the new file in the old one's place with its permission bits, and, where the
// run may set them, its owner and group.
TEST(BatchForce, TheReplacedFileKeepsItsModeOwnerAndGroup) {
  TempDir dir;
  dir.Write("doc", "x");
  dir.Write("out", "old");
  const testing::Ownership owned;
  owned.Give("out");
  const auto run = testing::Run({"--ascii", "doc", "-o", "out", "--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp("out"), "x\r\n");
  owned.Expect("out");
}

// What the run reads, or has written already, is never an output, --force or not: not
// through another spelling, nor a link, nor standard input.
TEST(BatchForce, NeverReplacesWhatTheRunNeeds) {
  TempDir dir;
  dir.Write("w.pcb", "@X1Fview");
  dir.Write("a/X.PCB", "first");
  dir.Write("b/X.PCB", "second");
  dir.Write("d/W.ASC", "ascii");
  std::filesystem::create_symlink("w.pcb", "link");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--ansi", "w.pcb", "-o", "./w.pcb", "--force"}, "tavix: ./w.pcb: Is an input of this run; not replaced\n"},
      {{"--ansi", "link", "-o", "w.pcb", "--force"}, "tavix: w.pcb: Is an input of this run; not replaced\n"},
      {{"--ascii", "d/W.ASC", "-d", "d", "--force"}, "tavix: d/W.ASC: Is an input of this run; not replaced\n"},
      // Two inputs for one output: caught before anything is written.
      {{"--ascii", "a/X.PCB", "b/X.PCB", "-d", "out", "--force"},
       "tavix: a/X.PCB and b/X.PCB would both write out/X.ASC; nothing written; --keep-ext names each output after "
       "its whole input name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::filesystem::remove_all("out");
    std::filesystem::create_directory("out");
    const auto run = testing::Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(Slurp("w.pcb"), "@X1Fview");
  EXPECT_EQ(Slurp("d/W.ASC"), "ascii");
  EXPECT_FALSE(std::filesystem::exists("out/X.ASC"));

  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  const int in = ::open("w.pcb", O_RDONLY | O_CLOEXEC);
  const auto run = testing::RunWith(dos, {"--ansi", "-", "-o", "w.pcb", "--force"}, false, in);
  ::close(in);
  EXPECT_EQ(run.err, "tavix: w.pcb: Is an input of this run; not replaced\n");
  EXPECT_EQ(Slurp("w.pcb"), "@X1Fview");
}

// A dry run promises only what can be done: a file without write permission (even for root)
// is refused as the repair would refuse it.
TEST(BatchFix, ADryRunRefusesAFileThatCannotBeWritten) {
  TempDir dir;
  dir.Write("ro.pcb", "text");
  ::chmod("ro.pcb", 0444);
  for (const bool dry : {true, false}) {
    std::vector<std::string> args = {"--fix", "add-eof", "ro.pcb"};
    if (dry) args.push_back("--dry-run");
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 1) << dry;
    EXPECT_EQ(run.out, "") << dry;
    EXPECT_EQ(run.err, "tavix: ro.pcb: Cannot be written (read-only)\n") << dry;
  }
  // Nothing to do is no promise.
  EXPECT_EQ(testing::Run({"--fix", "remove-eof", "--dry-run", "ro.pcb"}).out,
            "ro.pcb: nothing to do: has no end-of-file mark\n");
  EXPECT_EQ(Slurp("ro.pcb"), "text");
}

}  // namespace
}  // namespace tavix
