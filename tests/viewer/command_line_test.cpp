#include <gtest/gtest.h>

#include "support/case_name.h"
#include "viewer/command_tail.h"
#include "viewer/linux_command_line.h"

namespace tavix {
namespace {

struct TailCase {
  const char* name;
  const char* tail;
  const char* spec;
  const char* option;
};

class CommandTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTest, SplitsSpecificationAndSwitch) {
  CommandTail t = ReadCommandTail(GetParam().tail);
  EXPECT_EQ(t.fileSpec, GetParam().spec);
  EXPECT_EQ(t.option, GetParam().option);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandTailTest,
                         ::testing::Values(TailCase{"Empty", "", "", ""},
                                           TailCase{"SpacesAround", "   welcome  ", "WELCOME", ""},
                                           TailCase{"SwitchAfterSpace", "welcome /m", "WELCOME", "M"},
                                           TailCase{"SwitchWithoutSpace", "WELCOME/MONO", "WELCOME", "MONO"},
                                           TailCase{"FirstOfTwoSwitches", "WELCOME/X/M", "WELCOME", "X"},
                                           TailCase{"SpaceInsideTheSwitch", "WELCOME/ M", "WELCOME", " M"},
                                           TailCase{"OnlyASwitch", "/M", "", "M"},
                                           TailCase{"DrivePathAndPattern", "c:\\bbs\\*.txt", "C:\\BBS\\*.TXT", ""},
                                           TailCase{"ControlByteEndsTheName", "my files\\w\x01\t", "MY FILES\\W", ""},
                                           TailCase{"ByteAboveAscii", "caf\xE9", "CAF\xE9", ""}),
                         testing::CaseName());

TEST(UnixPathToDos, TranslatesUnixPathsAndKeepsDosOnes) {
  EXPECT_EQ(UnixPathToDos("gen/welcome"), "gen\\welcome");
  EXPECT_EQ(UnixPathToDos("/home/sysop/gen/welcome"), "C:\\home\\sysop\\gen\\welcome");
  EXPECT_EQ(UnixPathToDos("GEN\\WELCOME"), "GEN\\WELCOME");
  EXPECT_EQ(UnixPathToDos("C:\\BBS\\*.PCB"), "C:\\BBS\\*.PCB");
  EXPECT_EQ(UnixPathToDos("c:file"), "c:file");
  EXPECT_EQ(UnixPathToDos("gen/"), "gen\\");
  EXPECT_EQ(UnixPathToDos("My Files/*.pcb"), "My Files\\*.pcb");
}

TEST(LinuxCommandLine, BuildsTheDosTail) {
  auto exists = [](const std::string& p) { return p == "/home" || p == "/mnt"; };
  struct Case {
    std::vector<std::string> args;
    LinuxCommandLine::Action action;
    std::string tail;
    bool noMouse;
    std::vector<std::string> more = {};
  } cases[] = {
      {{}, LinuxCommandLine::kRun, "", false},
      {{"gen/welcome"}, LinuxCommandLine::kRun, "gen\\welcome", false},
      {{"welcome", "/M"}, LinuxCommandLine::kRun, "welcome /M", false},
      {{"/m", "welcome"}, LinuxCommandLine::kRun, "welcome /m", false},
      {{"-m", "welcome"}, LinuxCommandLine::kRun, "welcome /M", false},
      {{"--mono"}, LinuxCommandLine::kRun, "/M", false},
      {{"/mnt"}, LinuxCommandLine::kRun, "C:\\mnt", false},
      {{"a.pcb", "b.pcb", "c.pcb"}, LinuxCommandLine::kRun, "a.pcb", false, {"b.pcb", "c.pcb"}},
      {{"a", "/M", "gen/b", "/mnt"}, LinuxCommandLine::kRun, "a /M", false, {"gen\\b", "C:\\mnt"}},
      {{"--no-mouse", "*.PCB"}, LinuxCommandLine::kRun, "*.PCB", true},
      {{"--", "-odd"}, LinuxCommandLine::kRun, "-odd", false},
      {{"--help"}, LinuxCommandLine::kHelp, "", false},
      {{"x", "-h"}, LinuxCommandLine::kHelp, "x", false},
      {{"--version"}, LinuxCommandLine::kVersion, "", false},
      {{"--bogus", "x"}, LinuxCommandLine::kUsageError, "", false},
  };
  for (const Case& c : cases) {
    LinuxCommandLine cl = ParseLinuxCommandLine(c.args, exists);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args);
    if (c.action == LinuxCommandLine::kUsageError) {
      EXPECT_NE(cl.error.find("--bogus"), std::string::npos);
      continue;
    }
    EXPECT_EQ(cl.tail, c.tail) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.noMouse, c.noMouse);
    EXPECT_EQ(cl.more, c.more) << ::testing::PrintToString(c.args);
  }
}

TEST(LinuxCommandLine, BlinkModes) {
  auto none = [](const std::string&) { return false; };
  const struct {
    std::vector<std::string> args;
    LinuxCommandLine::Action action;
    BlinkMode blink;
    std::string tail;  // or the error
  } cases[] = {
      {{"a.pcb"}, LinuxCommandLine::kRun, BlinkMode::kTerminal, "a.pcb"},
      {{"--blink=soft", "a.pcb"}, LinuxCommandLine::kRun, BlinkMode::kSoft, "a.pcb"},
      {{"a.pcb", "--blink", "ice"}, LinuxCommandLine::kRun, BlinkMode::kIce, "a.pcb"},
      {{"--blink=terminal"}, LinuxCommandLine::kRun, BlinkMode::kTerminal, ""},
      {{"--blink=fast", "a.pcb"},
       LinuxCommandLine::kUsageError,
       BlinkMode::kTerminal,
       "unknown blink mode 'fast' (terminal, soft, ice)"},
      {{"a.pcb", "--blink"}, LinuxCommandLine::kUsageError, BlinkMode::kTerminal, "--blink needs a value"},
  };
  for (const auto& c : cases) {
    const LinuxCommandLine cl = ParseLinuxCommandLine(c.args, none);
    EXPECT_EQ(cl.action, c.action) << ::testing::PrintToString(c.args);
    if (c.action == LinuxCommandLine::kUsageError) {
      EXPECT_EQ(cl.error, c.tail);
      continue;
    }
    EXPECT_EQ(cl.blink, c.blink) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.tail, c.tail) << ::testing::PrintToString(c.args);
  }
}

TEST(LinuxCommandLineTest, FromNamesTheDialectEveryFileIsReadIn) {
  auto none = [](const std::string&) { return false; };
  LinuxCommandLine cl = ParseLinuxCommandLine({"--from", "ansi", "a.ans"}, none);
  EXPECT_EQ(cl.action, LinuxCommandLine::kRun);
  EXPECT_EQ(cl.from, Dialect::kAnsi);
  EXPECT_EQ(cl.tail, "a.ans");
  cl = ParseLinuxCommandLine({"a.bin", "--from=bin"}, none);
  EXPECT_EQ(cl.from, Dialect::kBin);
  EXPECT_FALSE(ParseLinuxCommandLine({"a.pcb"}, none).from.has_value());
  cl = ParseLinuxCommandLine({"--from=klingon", "a.pcb"}, none);
  EXPECT_EQ(cl.action, LinuxCommandLine::kUsageError);
  EXPECT_NE(cl.error.find("unknown dialect 'klingon' (pcboard, ansi"), std::string::npos) << cl.error;
}

TEST(LinuxCommandLineTest, BaudIsTheModemSpeedEveryFileBuildsUpAt) {
  auto none = [](const std::string&) { return false; };
  LinuxCommandLine cl = ParseLinuxCommandLine({"--baud", "2400", "a.ans"}, none);
  EXPECT_EQ(cl.action, LinuxCommandLine::kRun);
  EXPECT_EQ(cl.baud, 2400);
  EXPECT_EQ(cl.tail, "a.ans");
  EXPECT_EQ(ParseLinuxCommandLine({"a.ans", "--baud=115200"}, none).baud, 115200);
  EXPECT_EQ(ParseLinuxCommandLine({"a.ans"}, none).baud, 0);
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--baud=299", "a"}, {"--baud", "fast", "a"}}) {
    cl = ParseLinuxCommandLine(bad, none);
    EXPECT_EQ(cl.action, LinuxCommandLine::kUsageError) << ::testing::PrintToString(bad);
    EXPECT_EQ(cl.error.rfind("--baud takes 300 to 115200 bits a second, not '", 0), 0u) << cl.error;
  }
  EXPECT_EQ(ParseLinuxCommandLine({"a", "--baud"}, none).error, "--baud needs a value");
}

TEST(LinuxCommandLineTest, MacroValuesAreTheViews) {
  auto none = [](const std::string&) { return false; };
  LinuxCommandLine cl = ParseLinuxCommandLine({"--macro", "sysdate=today", "a.pcb", "--macro=@SYSTIME@=9:30"}, none);
  EXPECT_EQ(cl.action, LinuxCommandLine::kRun);
  EXPECT_EQ(cl.macroValues, (MacroValues{{"@SYSDATE@", "today"}, {"@SYSTIME@", "9:30"}}));
  EXPECT_EQ(cl.tail, "a.pcb");
  cl = ParseLinuxCommandLine({"--macro", "USER=Joe", "a.pcb"}, none);
  EXPECT_EQ(cl.action, LinuxCommandLine::kUsageError);
  EXPECT_EQ(cl.error, "--macro: unknown macro 'USER' (DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, SYSTIME)");
  EXPECT_EQ(ParseLinuxCommandLine({"a.pcb", "--macro"}, none).error, "--macro needs a value");
}

TEST(LinuxCommandLineTest, BlinkAndSauceHintsAreTheViewsToo) {
  auto none = [](const std::string&) { return false; };
  LinuxCommandLine cl = ParseLinuxCommandLine({"a.ans"}, none);
  EXPECT_TRUE(cl.sauceHints);
  EXPECT_FALSE(cl.blinkGiven);
  cl = ParseLinuxCommandLine({"--no-sauce-hints", "--blink=terminal", "a.ans"}, none);
  EXPECT_EQ(cl.action, LinuxCommandLine::kRun);
  EXPECT_FALSE(cl.sauceHints);
  EXPECT_TRUE(cl.blinkGiven);
  EXPECT_EQ(cl.tail, "a.ans");
}

}  // namespace
}  // namespace tavix
