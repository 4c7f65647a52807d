// Every way out of Tavix, and the start-ups it refuses: what the shell finds afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tavix_session.h"
#include "support/case_name.h"
#include "support/signal_cases.h"

namespace e2e {
namespace {

const std::vector<std::string> kDoc = {
    "@X1FFirst line in white on blue",
    "@X4Esecond in yellow on red",
    "@X07third",
    "fourth",
    "fifth",
    "sixth",
    "seventh",
    "eighth",
    "ninth",
    "tenth",
    "11",
    "12",
    "13",
    "14",
    "15",
    "16",
    "17",
    "18",
    "19",
    "20",
    "21",
    "22",
    "23",
    "24",
    "@X0Dline 25",
    "26",
};

const char kShowBefore[] = R"(printf 'before\r\n'; exec "$TAVIX" doc.pcb)";

// The first row showing `text`, or 0.
int FindRow(const PtyTerminal& t, std::u32string_view text) {
  for (int r = 1; r <= t.Rows(); ++r)
    if (t.Row(r).find(text) != std::u32string::npos) return r;
  return 0;
}

struct ExitCase {
  const char* name;
  const char* keys;
  int click_col;  // 0: keys instead
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class RestoringExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(RestoringExit, GivesTheShellItsScreenBackAndStatusZero) {
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kDoc));
  auto t = StartViewing(ShellLaunch(dir, kShowBefore), static_cast<int>(kDoc.size()));
  EXPECT_FALSE(t->Modes().icanon);
  EXPECT_FALSE(t->Modes().echo);
  t->Send("\x1b[B");
  t->WaitForText(25, U"   24 of");
  if (GetParam().click_col)
    t->Click(GetParam().click_col, 25);
  else
    t->Send(GetParam().keys);
  auto st = t->WaitExit();
  ASSERT_TRUE(st.has_value()) << "still running";
  EXPECT_EQ(ExitCode(*st), 0);
  EXPECT_EQ(RestoreProblems(*t), "");
  EXPECT_TRUE(t->Row(1).starts_with(U"before")) << t->RowUtf8(1);
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(t->Row(r), std::u32string(80, U' ')) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Ways, RestoringExit,
                         ::testing::Values(ExitCase{"x", "x", 0}, ExitCase{"X", "X", 0}, ExitCase{"Esc", "\x1b", 0},
                                           ExitCase{"CtrlC", "\x03", 0}, ExitCase{"click40", "", 40}),
                         tavix::testing::CaseName());

TEST(ExitWithoutRestore, LeavesTheLastViewOnTheNormalScreenInItsColours) {
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kDoc));
  auto t = StartViewing(ShellLaunch(dir, kShowBefore), static_cast<int>(kDoc.size()));
  t->Send("\x1b[B");
  ASSERT_TRUE(t->WaitFor([&] {
    return t->Row(25).find(U"   24 of") != std::u32string::npos && t->Row(2).starts_with(U"second") &&
           t->Row(24).starts_with(U"24 ");
  }));
  std::vector<PcRow> view;
  for (int r = 1; r <= 24; ++r) {
    PcRow row;
    for (int c = 1; c <= 80; ++c) row.push_back(PcCell{t->At(r, c).ch, PcAttr(t->At(r, c))});
    // Blanks in 07h at the end of a row are left to the shell's own colours.
    for (auto it = row.rbegin(); it != row.rend() && it->ch == U' ' && it->attr == 0x07; ++it) it->attr = -1;
    view.push_back(row);
  }
  // The view itself is what the line rules give: line 2 on row 2, in its colours.
  EXPECT_EQ(t->At(2, 1).ch, U's');
  EXPECT_EQ(view[1][0].attr, 0x4E);

  t->Send("Q");
  auto st = t->WaitExit();
  ASSERT_TRUE(st.has_value()) << "still running";
  EXPECT_EQ(ExitCode(*st), 0);
  EXPECT_EQ(RestoreProblems(*t), "");
  const int top = FindRow(*t, U"Tavix " TAVIX_VERSION " ");
  ASSERT_GT(top, 0) << "no title line on the normal screen";
  ASSERT_LE(top + 23, t->Rows()) << "fewer than 24 rows printed";
  for (int i = 0; i < 24; ++i) EXPECT_EQ(RowDiff(*t, top + i, view[static_cast<size_t>(i)]), "");
  // The status line is not part of what stays.
  EXPECT_EQ(FindRow(*t, U"Command:"), 0);
}

struct LoadFailure {
  const char* name;
  const char* file;
  std::string bytes;
  const char* shown;
  const char* message;
  std::u32string note;  // the line on standard error, once the terminal is back
};

void PrintTo(const LoadFailure& f, std::ostream* os) { *os << f.name; }

class FailedLoad : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(FailedLoad, LeavesTheTitleCopyAndTheMessageWithStatusOne) {
  const LoadFailure& f = GetParam();
  TempDir dir;
  dir.Write(f.file, f.bytes);
  PtyTerminal t(ShellLaunch(dir, std::string(R"(printf 'before\r\n'; exec "$TAVIX" )") + f.file));
  auto st = t.WaitExit();
  ASSERT_TRUE(st.has_value()) << "still running; row 25 [" << t.RowUtf8(25) << "]";
  EXPECT_EQ(ExitCode(*st), 1);
  EXPECT_EQ(RestoreProblems(t), "");
  const int title = FindRow(t, U"Tavix " TAVIX_VERSION " ");
  ASSERT_GT(title, 0) << "no title copy on the normal screen";
  EXPECT_EQ(RowDiff(t, title, TitleRow(t, title, f.shown)), "");
  ASSERT_LT(title, t.Rows());
  PcRow msg = Blank(0x07);
  Put(msg, 10, f.message, 0x07);
  // Only the message's cells are the program's; the rest of the row is the shell's.
  for (int c = 1; c <= 80; ++c)
    if (c < 10 || c >= 10 + static_cast<int>(std::string(f.message).size()))
      msg[static_cast<size_t>(c - 1)] = PcCell{t.At(title + 1, c).ch, PcAttr(t.At(title + 1, c))};
  EXPECT_EQ(RowDiff(t, title + 1, msg), "");
  EXPECT_EQ(t.Row(title + 1).substr(0, 9), std::u32string(9, U' '));
  EXPECT_FALSE(t.ScreenHas(U"Command:"));
  if (f.note.empty()) {
    EXPECT_FALSE(t.ScreenHas(U"tavix")) << t.Output();
  } else {
    ASSERT_LT(title + 1, t.Rows());
    EXPECT_EQ(t.Row(title + 2).substr(0, f.note.size()), f.note);
    EXPECT_TRUE(t.PenIsDefault());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FailedLoad,
                         ::testing::Values(LoadFailure{"empty", "empty.pcb", "", "EMPTY.PCB", "File is empty!", U""}),
                         tavix::testing::CaseName());

// What the PC refused: a file larger than its 64,255 bytes, and one that may not be written.
TEST(Load, LargeAndReadOnlyFilesAreViewed) {
  TempDir dir;
  std::string big;
  for (int i = 1; i <= 9000; ++i) big += "line " + std::to_string(i) + " of a large file\r\n";
  dir.Write("big.pcb", big);
  dir.Write("ro.pcb", "read only\r\n");
  chmod((dir.Path() + "/ro.pcb").c_str(), 0444);
  auto t = StartViewing(TavixLaunch(dir, {"big.pcb"}), 9000);
  EXPECT_TRUE(t->Row(2).starts_with(U"line 1 of a large file")) << t->RowUtf8(2);
  EXPECT_TRUE(t->Row(25).ends_with(U"Line    23 of  9000  ")) << t->RowUtf8(25);
  auto r = StartViewing(TavixLaunch(dir, {"ro.pcb"}), 1);
  EXPECT_TRUE(r->Row(2).starts_with(U"read only")) << r->RowUtf8(2);
}

class Signal : public ::testing::TestWithParam<int> {};

TEST_P(Signal, TheTerminalIsPutBack) {
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kDoc));
  auto t = StartViewing(ShellLaunch(dir, kShowBefore), static_cast<int>(kDoc.size()));
  ASSERT_TRUE(t->AltScreen());
  ASSERT_FALSE(t->Modes().icanon);
  kill(t->Pid(), GetParam());
  auto st = t->WaitExit();
  ASSERT_TRUE(st.has_value()) << "still running after signal " << GetParam();
  EXPECT_EQ(ExitCode(*st), -GetParam());
  EXPECT_EQ(RestoreProblems(*t), "");
  EXPECT_TRUE(t->Row(1).starts_with(U"before")) << t->RowUtf8(1);
}

INSTANTIATE_TEST_SUITE_P(Ending, Signal, ::testing::ValuesIn(tavix::testing::EndingSignalCases()),
                         [](const auto& info) { return tavix::testing::SignalName(info.param); });

// The exit is taken on the press; the release the terminal sends while the program leaves
// is read and dropped, never handed to the shell that runs next.
TEST(ExitByClick, TheReleaseInFlightNeverReachesTheShell) {
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kDoc));
  auto t = StartViewing(ShellLaunch(dir, R"("$TAVIX" doc.pcb; printf 'after\r\n'; IFS= read -r line; )"
                                         R"(printf 'shell read %d bytes\r\n' "${#line}")"),
                        static_cast<int>(kDoc.size()));
  t->SendOnMouseOff("\x1b[<0;40;25m");
  t->Send("\x1b[<0;40;25M");
  ASSERT_TRUE(t->WaitFor([&] { return t->ScreenHas(U"after"); })) << t->RowUtf8(1);
  t->Send("\r");
  ASSERT_TRUE(t->WaitFor([&] { return t->ScreenHas(U"shell read"); }));
  EXPECT_TRUE(t->ScreenHas(U"shell read 0 bytes")) << t->RowUtf8(1) << "\n" << t->RowUtf8(2) << "\n" << t->RowUtf8(3);
  EXPECT_FALSE(t->ScreenHas(U"[<0;40;25m"));
  auto st = t->WaitExit();
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(ExitCode(*st), 0);
  EXPECT_EQ(RestoreProblems(*t), "");
}

struct Refusal {
  const char* name;
  std::string args;  // the program's arguments and redirections, as the shell reads them
  int rows, cols;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedStart : public ::testing::TestWithParam<Refusal> {};

// The message goes to a file, so anything else the program sent would be terminal output.
TEST_P(RefusedStart, ExplainsOnStderrAndLeavesTheTerminalUntouched) {
  const Refusal& r = GetParam();
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kDoc));
  PtyTerminal t(ShellLaunch(dir, R"(exec "$TAVIX" )" + r.args + " 2>err.txt", r.rows, r.cols));
  auto st = t.WaitExit();
  ASSERT_TRUE(st.has_value()) << "still running";
  EXPECT_EQ(ExitCode(*st), 2);
  EXPECT_EQ(t.TotalBytes(), 0u) << "sent to the terminal: " << t.Output();
  EXPECT_FALSE(t.EverAltScreen());
  EXPECT_FALSE(t.EverMouse());
  EXPECT_EQ(RestoreProblems(t), "");
  const std::string err = Slurp(dir.Path() + "/err.txt");
  EXPECT_GT(err.size(), 10u) << "no explanation on stderr: [" << err << "]";
  EXPECT_EQ(err.rfind("tavix: ", 0), 0u) << err;
  EXPECT_EQ(err.find("tavix: tavix"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedStart,
                         ::testing::Values(Refusal{"short_terminal", "doc.pcb", 24, 80},
                                           Refusal{"narrow_terminal", "doc.pcb", 25, 79},
                                           Refusal{"stdin_is_the_terminal", "-", 25, 80},
                                           Refusal{"no_file_for_a_dialog_without_a_screen", ">out.txt", 25, 80}),
                         tavix::testing::CaseName());

TEST(CommandLine, PipesHelpUnknownOptionAndVersion) {
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kDoc));

  auto help = RunPiped(TavixLaunch(dir, {"--help"}));
  EXPECT_EQ(ExitCode(help.status), 0);
  EXPECT_NE(help.out.find("tavix"), std::string::npos) << "usage: [" << help.out << "]";
  EXPECT_NE(help.out.find("--no-mouse"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("\x1b"), std::string::npos);
  EXPECT_EQ(help.err, "");

  auto version = RunPiped(TavixLaunch(dir, {"--version"}));
  EXPECT_EQ(ExitCode(version.status), 0);
  EXPECT_EQ(version.out, "tavix " TAVIX_VERSION_TEXT "\n");

  // Checked in a terminal, so that the refusal cannot come from the missing terminal.
  PtyTerminal t(ShellLaunch(dir, R"(exec "$TAVIX" --bogus doc.pcb 2>err.txt)"));
  auto st = t.WaitExit();
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(ExitCode(*st), 2);
  EXPECT_FALSE(t.EverAltScreen());
  const std::string err = Slurp(dir.Path() + "/err.txt");
  EXPECT_NE(err.find("--bogus"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "not one line: [" << err << "]";
}

// An argument or a name never reaches the terminal as it is: neither an unknown option in the
// message about it nor a file's name in what --info says of it.
TEST(CommandLine, NoArgumentOrNameSendsSequencesToTheTerminal) {
  TempDir dir;
  dir.Write(
      "\x1b]0;Y\a\xc2\x9d"
      "0;Z\xc2\x9c.pcb",
      CrLf(kDoc));
  const char* scripts[] = {R"sh(exec "$TAVIX" "$(printf '%s\033]0;X\007' --)")sh", R"(exec "$TAVIX" --info *.pcb)",
                           R"(exec "$TAVIX" --info --json *.pcb)"};
  for (const char* script : scripts) {
    PtyTerminal t(ShellLaunch(dir, script));
    ASSERT_TRUE(t.WaitExit().has_value()) << script;
    EXPECT_TRUE(t.Titles().empty()) << script << ": " << t.Titles().front();
    EXPECT_EQ(t.Output().find('\x1b'), std::string::npos) << script << ": " << t.Output();
    EXPECT_EQ(t.Output().find("\xc2\x9d"), std::string::npos) << script << ": " << t.Output();
    EXPECT_GT(t.Output().size(), 20u) << script;
  }
}

TEST(CommandLine, NoMouseLeavesMouseReportingOff) {
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kDoc));
  auto t = StartViewing(TavixLaunch(dir, {"--no-mouse", "doc.pcb"}), static_cast<int>(kDoc.size()));
  EXPECT_FALSE(t->EverMouse());
  t->Send("\x1b[B");
  EXPECT_TRUE(t->WaitForText(25, U"   24 of"));
  t->Send("x");
  ASSERT_TRUE(t->WaitExit().has_value());
  EXPECT_EQ(RestoreProblems(*t), "");
}

}  // namespace
}  // namespace e2e
