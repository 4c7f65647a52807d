// The view drawn exactly where the terminal is not a plain xterm of 80x25: GNU screen with
// background-colour erase off (its default), tmux, and a terminal larger than the page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "e2e/tavix_session.h"

namespace e2e {
namespace {

// Row 1 is the grey title bar from edge to edge of the page.
std::string TitleBarDiff(const PtyTerminal& t) {
  for (int col = 1; col <= 80; ++col)
    if (PcAttr(t.At(1, col)) != 0x70)
      return "row 1 [" + t.RowUtf8(1) + "] col " + std::to_string(col) + " is not in 70h\n";
  return "";
}

// Nothing beside the page: every cell right of column 80 and below row 25 blank in the
// terminal's own colours.
std::string OutsideDiff(const PtyTerminal& t) {
  for (int row = 1; row <= t.Rows(); ++row)
    for (int col = 1; col <= t.Cols(); ++col) {
      if (row <= 25 && col <= 80) continue;
      const Cell c = t.At(row, col);
      if (c.ch != U' ' || c.fg != -1 || c.bg != -1)
        return "row " + std::to_string(row) + " col " + std::to_string(col) + " was drawn on\n";
    }
  return "";
}

// Scrolls through the numbered document and checks every cell after each step.
void ScrollAndCheck(PtyTerminal& t) {
  auto diff = [&](int first) { return NumberedViewDiff(t, first) + TitleBarDiff(t) + OutsideDiff(t); };
  ASSERT_TRUE(t.WaitFor([&] { return diff(1).empty(); })) << "first page:\n" << diff(1);
  const struct {
    const char* name;
    const char* keys;
    int first;
  } steps[] = {
      {"Down", "\x1b[B", 2}, {"Down", "\x1b[B", 3}, {"Down", "\x1b[B", 4}, {"PgDn", "\x1b[6~", 27},
      {"Up", "\x1b[A", 26},  {"End", "\x1b[F", 38}, {"Home", "\x1b[H", 1},
  };
  for (const auto& s : steps) {
    t.Send(s.keys);
    EXPECT_TRUE(t.WaitFor([&] { return diff(s.first).empty(); })) << s.name << " to line " << s.first << ":\n"
                                                                  << diff(s.first);
  }
  t.Send("x");
  EXPECT_TRUE(t.WaitExit().has_value()) << "x did not end the program";
}

bool Installed(const char* path) { return ::access(path, X_OK) == 0; }

TEST(Terminals, GnuScreenWithoutBackgroundColourErase) {
  if (!Installed("/usr/bin/screen")) GTEST_SKIP() << "GNU screen is not installed";
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  const std::string rc = dir.Write("screenrc", "defbce off\nstartup_message off\ndefutf8 on\nvbell off\n");
  const std::string system = dir.Write("system-screenrc", "");
  const std::string sockets = dir.Path() + "/screens";
  ASSERT_EQ(::mkdir(sockets.c_str(), 0700), 0);
  Launch l = TavixLaunch(dir, {"sixty.pcb"});
  l.argv.insert(l.argv.begin(), {"/usr/bin/screen", "-U", "-c", rc});
  l.env.push_back("SCREENDIR=" + sockets);
  l.env.push_back("SYSSCREENRC=" + system);
  PtyTerminal t(l);
  ScrollAndCheck(t);
}

TEST(Terminals, Tmux) {
  if (!Installed("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  const std::string conf =
      dir.Write("tmux.conf", "set -g status off\nset -g default-terminal tmux-256color\nset -sg escape-time 0\n");
  Launch l = TavixLaunch(dir, {"sixty.pcb"});
  l.argv.insert(l.argv.begin(), {"/usr/bin/tmux", "-u", "-S", dir.Path() + "/tmux.socket", "-f", conf, "new-session"});
  l.env.push_back("TMUX_TMPDIR=" + dir.Path());
  PtyTerminal t(l);
  ScrollAndCheck(t);
}

TEST(Terminals, LargerThanThePage) {
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  PtyTerminal t(TavixLaunch(dir, {"sixty.pcb"}, 30, 100));
  ScrollAndCheck(t);
}

}  // namespace
}  // namespace e2e
