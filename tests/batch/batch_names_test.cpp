// Names and arguments that hold control characters or bytes that are not UTF-8: what the
// batch modes write of them is safe on a terminal, and --json gives the bytes back exactly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "batch/batch_test_support.h"
#include "support/bounded_wait.h"
#include "support/json_reader.h"
#include "support/terminal_safe.h"

namespace tavix {
namespace {

using testing::TempDir;

const std::string kHostileNames[] = {
    "\x1b]0;X\a.pcb",  // an OSC sequence that sets the title
    "c1\xc2\x9b"
    "31m.pcb",  // CSI as a C1 control written in UTF-8
    "raw\x9b"
    "31m.pcb",  // CSI as a raw C1 byte
    "bad\xff\xfe.pcb",
    "overlong\xc0\xaf.pcb",
    "surrogate\xed\xa0\x80.pcb",
    "beyond\xf4\x90\x80\x80.pcb",  // above U+10FFFF
    "tab\tand\nnewline \"q\".pcb",
    "caf\xc3\xa9 \xe2\x96\x91.pcb",
};

// Empty when `text` is UTF-8 without control characters other than those allowed.
std::string TerminalProblems(const std::string& text, std::u32string_view allowed) {
  return testing::TerminalSafe(text, allowed) ? "" : "unsafe on a terminal: " + ::testing::PrintToString(text);
}

TEST(BatchNames, InfoAndFixWriteNoByteOfANameRaw) {
  TempDir dir;
  for (const std::string& name : kHostileNames) {
    dir.Write(name, "text\r\n");
    const auto info = testing::Run({"--info", name, name + ".gone"});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(TerminalProblems(info.out, U"\t\n"), "");
    EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\t'), 21) << ::testing::PrintToString(info.out);
    EXPECT_EQ(TerminalProblems(info.err, U"\n"), "");
    EXPECT_NE(info.err.find("No such file or directory"), std::string::npos) << ::testing::PrintToString(name);

    const auto fix = testing::Run({"--fix", "add-eof", "--dry-run", name});
    EXPECT_EQ(TerminalProblems(fix.out, U"\n"), "");
    EXPECT_NE(fix.out.find("would add end-of-file mark"), std::string::npos) << ::testing::PrintToString(name);
  }
}

TEST(BatchNames, JsonIsValidAndGivesTheNameBack) {
  TempDir dir;
  for (const std::string& name : kHostileNames) {
    dir.Write(name, "text\r\n");
    const auto run = testing::Run({"--info", "--json", name});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TerminalProblems(run.out, U"\n"), "");
    const auto values = testing::JsonReader::Object(run.out);
    ASSERT_TRUE(values.has_value()) << ::testing::PrintToString(run.out);
    EXPECT_EQ(values->at("file"), name);
    // The whole name: a cut one could be another file's.
    EXPECT_EQ(values->at("name"), name);
  }
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST(BatchNames, ABackslashInASauceFieldIsEscaped) {
  TempDir dir;
  const std::string record = "SAUCE00" + Padded("AC\\DC \"live\"", 35) + Padded("C:\\ART\\", 20) + Padded("\\", 20);
  dir.Write("art.ans", "hi\r\n\x1a" + record + std::string(128 - record.size(), '\0'));
  const auto run = testing::Run({"--info", "--json", "art.ans"});
  const auto values = testing::JsonReader::Object(run.out);
  ASSERT_TRUE(values.has_value()) << run.out;
  EXPECT_EQ(values->at("sauce.title"), "AC\\DC \"live\"");
  EXPECT_EQ(values->at("sauce.author"), "C:\\ART\\");
  EXPECT_EQ(values->at("sauce.group"), "\\");
}

// The usage errors repeat what was given, made safe.
TEST(BatchNames, AnUnknownOptionIsRepeatedSafely) {
  TempDir dir;
  const int err = testing::AnonymousFile();
  ASSERT_GE(err, 0);
  const pid_t child = testing::ForkTied();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(err, 2);
    ::_exit(BatchMain({"--info", "--\x1b]0;X\a\xc2\x9d", "doc"}, ""));
  }
  testing::ChildReaper reaper{child};
  int status = 0;
  ASSERT_TRUE(testing::WaitChild(child, status));
  reaper.pid = 0;
  const std::string said = testing::ReadBackAndClose(err);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(TerminalProblems(said, U"\n"), "");
  EXPECT_NE(said.find("unknown option '--?]0;X?"
                      "?'"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace tavix
