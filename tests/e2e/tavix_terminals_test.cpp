// The view drawn exactly where the terminal is not a plain xterm of 80x25: GNU screen with
// background-colour erase off (its default), tmux, and a terminal larger than the page.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tavix_session.h"
#include "support/bounded_wait.h"
#include "support/processes.h"

namespace e2e {
namespace {

// Row 1 is the grey title bar from edge to edge of the page.
std::string TitleBarDiff(const PtyTerminal& t, PageAt at = {}) {
  for (int col = 1; col <= 80; ++col)
    if (PcAttr(t.At(1 + at.rows, col + at.cols)) != 0x70)
      return "row 1 [" + t.RowUtf8(1 + at.rows) + "] col " + std::to_string(col) + " is not in 70h\n";
  return "";
}

// Nothing beside the page: every cell around it blank in the terminal's own colours.
std::string OutsideDiff(const PtyTerminal& t, PageAt at = {}) {
  for (int row = 1; row <= t.Rows(); ++row)
    for (int col = 1; col <= t.Cols(); ++col) {
      if (row > at.rows && row <= at.rows + 25 && col > at.cols && col <= at.cols + 80) continue;
      const Cell c = t.At(row, col);
      if (c.ch != U' ' || c.fg != -1 || c.bg != -1)
        return "row " + std::to_string(row) + " col " + std::to_string(col) + " was drawn on\n";
    }
  return "";
}

// Scrolls through the numbered document and checks every cell after each step.
void ScrollAndCheck(PtyTerminal& t, PageAt at = {}) {
  auto diff = [&](int first) { return NumberedViewDiff(t, first, 20, at) + TitleBarDiff(t, at) + OutsideDiff(t, at); };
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

// GNU screen and tmux run the program under a server of their own, which outlives the client in
// the pty. Each is named in the test's folder, so that the test can end it however it ends.
struct Multiplexer {
  const char* name;
  Launch client;                  // with the program under it
  Launch quit;                    // tells the server to quit
  std::function<pid_t()> server;  // the server's pid, or 0
  std::string unavailable;        // why it cannot run here, or empty
};

// GNU screen keeps the name "nobody" for a user of its own who may run no command: run by the
// account of that name, it refuses its screenrc and the commands its keys are bound to (Page
// Down's among them). There it runs in a user namespace of its own (which grants nothing
// outside it) as another account, the first of the password file's that is neither root nor
// nobody; screen only needs a name and ids that are not those. Empty where none is needed.
std::vector<std::string> ScreenAccount(const TempDir& dir, std::string& unavailable) {
  const passwd* self = ::getpwuid(::geteuid());
  if (self == nullptr || std::string(self->pw_name) != "nobody") return {};
  std::vector<std::string> wrap;
  ::setpwent();
  while (const passwd* p = ::getpwent()) {
    if (p->pw_uid == 0 || std::string(p->pw_name) == "nobody") continue;
    wrap = {"/usr/bin/unshare", "--user", "--map-user=" + std::to_string(p->pw_uid),
            "--map-group=" + std::to_string(p->pw_gid), "--"};
    break;
  }
  ::endpwent();
  Launch probe = TavixLaunch(dir, {});
  probe.argv = wrap;
  probe.argv.push_back("/bin/true");
  if (wrap.empty() || RunPiped(probe).status != 0)
    unavailable = "GNU screen gives the user named nobody no commands, and no user namespace could be made";
  return wrap;
}

Multiplexer GnuScreen(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string rc = dir.Write("screenrc", "defbce off\nstartup_message off\ndefutf8 on\nvbell off\n");
  const std::string system = dir.Write("system-screenrc", "");
  const std::string sockets = dir.Path() + "/screens";
  ::mkdir(sockets.c_str(), 0700);
  Multiplexer m{"GNU screen", TavixLaunch(dir, args), TavixLaunch(dir, {}), nullptr, {}};
  const std::vector<std::string> account = ScreenAccount(dir, m.unavailable);
  m.client.argv.insert(m.client.argv.begin(), {"/usr/bin/screen", "-U", "-S", "tavix", "-c", rc});
  m.quit.argv = {"/usr/bin/screen", "-S", "tavix", "-X", "quit"};
  for (Launch* l : {&m.client, &m.quit}) {
    l->argv.insert(l->argv.begin(), account.begin(), account.end());
    l->env.push_back("SCREENDIR=" + sockets);
    l->env.push_back("SYSSCREENRC=" + system);
  }
  // Its socket is named PID.NAME.
  m.server = [sockets] {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sockets, ec))
      if (entry.path().extension() == ".tavix") return static_cast<pid_t>(std::atoi(entry.path().stem().c_str()));
    return pid_t{0};
  };
  return m;
}

Multiplexer Tmux(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string conf =
      dir.Write("tmux.conf", "set -g status off\nset -g default-terminal tmux-256color\nset -sg escape-time 0\n");
  const std::string socket = dir.Path() + "/tmux.socket";
  Multiplexer m{"tmux", TavixLaunch(dir, args), TavixLaunch(dir, {}), nullptr, {}};
  m.client.argv.insert(m.client.argv.begin(), {"/usr/bin/tmux", "-u", "-S", socket, "-f", conf, "new-session"});
  m.quit.argv = {"/usr/bin/tmux", "-S", socket, "kill-server"};
  for (Launch* l : {&m.client, &m.quit}) l->env.push_back("TMUX_TMPDIR=" + dir.Path());
  Launch ask = m.quit;
  ask.argv = {"/usr/bin/tmux", "-S", socket, "display-message", "-p", "#{pid}"};
  m.server = [ask] { return static_cast<pid_t>(std::atoi(RunPiped(ask).out.c_str())); };
  return m;
}

// Tells the server to quit when the test ends, whether or not it got that far; the terminal's
// end then kills whatever of the test is still running.
struct QuitAtTheEnd {
  const Multiplexer& m;
  ~QuitAtTheEnd() { RunPiped(m.quit); }
};

TEST(Terminals, GnuScreenWithoutBackgroundColourErase) {
  if (!Installed("/usr/bin/screen")) GTEST_SKIP() << "GNU screen is not installed";
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  const Multiplexer screen = GnuScreen(dir, {"sixty.pcb"});
  if (!screen.unavailable.empty()) GTEST_SKIP() << screen.unavailable;
  PtyTerminal t(screen.client);
  const QuitAtTheEnd quit{screen};
  ScrollAndCheck(t);
}

TEST(Terminals, Tmux) {
  if (!Installed("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  const Multiplexer tmux = Tmux(dir, {"sixty.pcb"});
  PtyTerminal t(tmux.client);
  const QuitAtTheEnd quit{tmux};
  ScrollAndCheck(t);
}

// A test that stops half-way (a failure, say) leaves no server behind, nor the program under it.
TEST(Terminals, NoServerOutlivesItsTest) {
  int tried = 0;
  for (const auto& [binary, make] : {std::pair{"/usr/bin/screen", &GnuScreen}, std::pair{"/usr/bin/tmux", &Tmux}}) {
    if (!Installed(binary)) continue;
    TempDir dir;
    dir.Write("sixty.pcb", NumberedDocument());
    const Multiplexer m = make(dir, {"sixty.pcb"});
    if (!m.unavailable.empty()) continue;
    ++tried;
    std::vector<tavix::testing::ProcessEntry> started;
    {
      PtyTerminal t(m.client);
      const QuitAtTheEnd quit{m};
      ASSERT_TRUE(t.WaitFor([&] { return NumberedViewDiff(t, 1).empty(); }, "the first page")) << m.name;
      const pid_t server = m.server();
      const auto entry = tavix::testing::ReadProcess(server);
      ASSERT_TRUE(entry.has_value()) << m.name << ": no server found (" << server << ")";
      started = tavix::testing::Descendants(server);
      started.push_back(*entry);
      EXPECT_GE(started.size(), 2u) << m.name << ": the program is not under the server";
    }  // the program never told to leave
    // One already on its way out when the test ended may take a moment to be gone.
    auto outlived = [&] {
      std::string out;
      for (const auto& p : started)
        if (!tavix::testing::ProcessEnded(p.pid, p.startTime)) out += " " + tavix::testing::DescribeProcess(p.pid);
      return out;
    };
    EXPECT_TRUE(tavix::testing::WaitUntil(
        "the server and the program under it to end", [&] { return outlived().empty(); }, outlived, 2s))
        << m.name;
  }
  if (tried == 0) GTEST_SKIP() << "neither GNU screen nor tmux can run here";
}

// The page in the middle of a larger terminal, the rest blank in the terminal's own colours.
TEST(Terminals, LargerThanThePage) {
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  const struct {
    int rows, cols;
    PageAt at;
  } sizes[] = {{30, 100, {2, 10}}, {43, 132, {9, 26}}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    PtyTerminal t(TavixLaunch(dir, {"sixty.pcb"}, size.rows, size.cols));
    ScrollAndCheck(t, size.at);
  }
}

// A click lands on the page where it shows: on the status line's Down arrow (column 20),
// counted from the page's corner in the middle of the terminal.
TEST(Terminals, AClickOnACentredPage) {
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  const PageAt at{9, 26};
  auto t = StartViewing(TavixLaunch(dir, {"sixty.pcb"}, 43, 132), kNumberedLines, at);
  t->Click(20 + at.cols, 25 + at.rows);
  EXPECT_TRUE(t->WaitFor([&] { return NumberedViewDiff(*t, 2, 20, at).empty(); })) << NumberedViewDiff(*t, 2, 20, at);
}

// Shrunk below 80x25 the terminal shows the notice; grown again, the page is drawn anew in
// its middle, as it stands.
TEST(Terminals, AResizeEitherWay) {
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  auto t = StartViewing(TavixLaunch(dir, {"sixty.pcb"}), kNumberedLines);
  t->Send("\x1b[B");
  ASSERT_TRUE(t->WaitFor([&] { return NumberedViewDiff(*t, 2).empty(); }));
  t->Resize(20, 70);
  EXPECT_TRUE(t->WaitFor([&] { return t->ScreenHas(U"Tavix needs at least 80x25"); }, "the notice"));
  t->Resize(43, 132);
  const PageAt at{9, 26};
  auto diff = [&] { return NumberedViewDiff(*t, 2, 20, at) + TitleBarDiff(*t, at) + OutsideDiff(*t, at); };
  EXPECT_TRUE(t->WaitFor([&] { return diff().empty(); }, "the page in the middle")) << diff();
  t->Send("\x1b[B");
  EXPECT_TRUE(t->WaitFor([&] { return NumberedViewDiff(*t, 3, 20, at).empty(); })) << NumberedViewDiff(*t, 3, 20, at);
  t->Send("x");
  ASSERT_TRUE(t->WaitExit().has_value());
  EXPECT_EQ(RestoreProblems(*t), "");
}

}  // namespace
}  // namespace e2e
