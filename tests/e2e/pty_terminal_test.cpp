// The harness itself, against the shell, so that a Tavix failure is never the harness's.
#include "e2e/pty_terminal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace e2e {
namespace {

Launch Shell(const std::string& script, int rows = 25, int cols = 80) {
  Launch l;
  l.argv = {"/bin/sh", "-c", script};
  l.env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  l.rows = rows;
  l.cols = cols;
  return l;
}

TEST(PtyTerminal, ReadsTextColoursAndBlinkCellByCell) {
  PtyTerminal t(Shell(R"(printf 'ab\033[5;31;44mC\033[0;97m\342\226\240\033[0m\r\n')"));
  auto st = t.WaitExit();
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(WEXITSTATUS(*st), 0);
  EXPECT_EQ(t.At(1, 1).ch, U'a');
  EXPECT_EQ(t.At(1, 1).fg, -1);
  EXPECT_EQ(t.At(1, 1).bg, -1);
  const Cell c = t.At(1, 3);
  EXPECT_EQ(c.ch, U'C');
  EXPECT_EQ(c.fg, 1);
  EXPECT_EQ(c.bg, 4);
  EXPECT_TRUE(c.blink);
  EXPECT_EQ(t.At(1, 4).ch, U'\u25A0');
  EXPECT_EQ(t.At(1, 4).fg, 15);
  EXPECT_FALSE(t.At(1, 4).blink);
  EXPECT_TRUE(t.PenIsDefault());
  EXPECT_GT(t.TotalBytes(), 10u);
}

TEST(PtyTerminal, TracksAlternateScreenMouseAndCursor) {
  PtyTerminal t(Shell(R"(printf 'normal\r\n\033[?1049h\033[?1003h\033[?1006h\033[?25l\033[Halt'; read x; )"
                      R"(printf '\033[?1003l\033[?25h\033[?1049l'; exit 3)"));
  ASSERT_TRUE(t.WaitFor([&] { return t.AltScreen() && t.Row(1).starts_with(U"alt"); }));
  EXPECT_EQ(t.MouseMode(), 3);
  EXPECT_FALSE(t.CursorVisible());
  EXPECT_FALSE(t.ScreenHas(U"normal"));
  t.Send("\r");
  auto st = t.WaitExit();
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(WEXITSTATUS(*st), 3);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.EverAltScreen());
  EXPECT_EQ(t.MouseMode(), 0);
  EXPECT_TRUE(t.CursorVisible());
  EXPECT_TRUE(t.Row(1).starts_with(U"normal"));
}

TEST(PtyTerminal, SeesRawModeWhileRunningAndCookedAfter) {
  PtyTerminal t(Shell("stty raw -echo; printf ready; read -r x; stty sane"));
  ASSERT_TRUE(t.WaitForText(1, U"ready"));
  EXPECT_FALSE(t.Modes().icanon);
  EXPECT_FALSE(t.Modes().echo);
  t.Send("x\r");
  t.Send("\n");
  ASSERT_TRUE(t.WaitExit().has_value());
  EXPECT_TRUE(t.Modes().icanon);
  EXPECT_TRUE(t.Modes().echo);
  EXPECT_TRUE(t.Modes().isig);
}

TEST(PtyTerminal, ReportsTitlesAndSequencesItDoesNotKnow) {
  PtyTerminal t(Shell(R"(printf '\033]2;hello\007\033]52;c;aGk=\007')"));
  ASSERT_TRUE(t.WaitExit().has_value());
  ASSERT_EQ(t.Titles().size(), 1u);
  EXPECT_EQ(t.Titles()[0], "hello");
  ASSERT_FALSE(t.Unrecognised().empty());
  EXPECT_EQ(t.Unrecognised().back().rfind("OSC 52", 0), 0u);
}

TEST(PtyTerminal, SendsKeysAndMouseAsTheTerminalWould) {
  PtyTerminal t(Shell("stty raw -echo; printf go; head -c 14 | od -An -c | tr -d ' \\n'"));
  ASSERT_TRUE(t.WaitForText(1, U"go"));
  t.Send("\x1b[B");
  t.Click(20, 25);
  ASSERT_TRUE(t.WaitExit().has_value());
  EXPECT_NE(t.Output().find(R"(033[B033[<0;20;25M)"), std::string::npos) << t.Output();
}

TEST(PtyTerminal, HonoursTheSizeAndRunsPipedWithoutATerminal) {
  PtyTerminal t(Shell("stty size", 24, 79));
  ASSERT_TRUE(t.WaitExit().has_value());
  EXPECT_TRUE(t.Row(1).starts_with(U"24 79"));

  auto r = RunPiped(Shell("cat; echo err >&2; test -t 0 || exit 4"), "in");
  EXPECT_EQ(r.out, "in");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(WEXITSTATUS(r.status), 4);
}

}  // namespace
}  // namespace e2e
