#include "terminal/terminal_backend.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/bounded_wait.h"
#include "support/case_name.h"
#include "support/null_dos.h"
#include "support/signal_cases.h"
#include "terminal/model_terminal.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal standing in for the user's terminal: the backend gets the slave side,
// the test plays the user on the master side.
struct Pty {
  explicit Pty(int rows = 25, int cols = 80) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) ADD_FAILURE() << "openpty";
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    tcgetattr(slave, &original);
  }
  ~Pty() {
    if (master >= 0) close(master);
    close(slave);
  }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  void Type(std::string_view s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  // Everything the program has written so far.
  std::string Output() {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  TerminalOptions Options(bool mouse = true) const { return {mouse, false, slave, slave}; }
  termios Modes() const {
    termios now{};
    tcgetattr(slave, &now);
    return now;
  }

  int master = -1, slave = -1;
  termios original{};
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

TEST(TerminalBackend, RefusesWhatIsNotAFittingTerminalAndLeavesItUntouched) {
  std::string error;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(TerminalBackend::Start({true, false, fds[0], fds[1]}, error), nullptr);
  EXPECT_NE(error.find("terminal"), std::string::npos);
  close(fds[0]);
  close(fds[1]);

  for (auto [rows, cols] : {std::pair{24, 80}, std::pair{25, 79}}) {
    Pty pty(rows, cols);
    error.clear();
    EXPECT_EQ(TerminalBackend::Start(pty.Options(), error), nullptr);
    EXPECT_NE(error.find("80x25"), std::string::npos) << error;
    EXPECT_EQ(pty.Output(), "");
    EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
  }
}

TEST(TerminalBackend, TakesTheTerminalOverAndGivesItBack) {
  Pty pty;
  std::string error;
  {
    auto backend = TerminalBackend::Start(pty.Options(), error);
    ASSERT_NE(backend, nullptr) << error;
    const termios raw = pty.Modes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    const std::string setup = pty.Output();
    for (const char* seq : {"\x1b[?1049h", "\x1b[?7l", "\x1b[?1003h", "\x1b[?1006h"})
      EXPECT_NE(setup.find(seq), std::string::npos) << seq + 1;
  }  // an exception or early return ends here too
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
  const std::string restore = pty.Output();
  EXPECT_NE(restore.find(Tty::kRestoreSequence), std::string::npos);
}

TEST(TerminalBackend, NoMouseWhenNotWanted) {
  Pty pty;
  std::string error;
  auto backend = TerminalBackend::Start(pty.Options(false), error);
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(pty.Output().find("\x1b[?1003h"), std::string::npos);
  testing::NullDos dos;
  Machine machine(*backend, dos);
  machine.Mouse().installed = true;
  backend->Attach(machine);
  EXPECT_FALSE(machine.Mouse().installed);
  pty.Type("\x1b[<0;10;5M");
  backend->Pump(machine, 100ms);
  EXPECT_EQ(machine.Mouse().PendingPresses(MouseDriver::kLeft), 0);
}

struct TerminalBackendTest : ::testing::Test {
  void SetUp() override {
    std::string error;
    backend = TerminalBackend::Start(pty.Options(), error);
    ASSERT_NE(backend, nullptr) << error;
    machine = std::make_unique<Machine>(*backend, dos);
    backend->Attach(*machine);
    pty.Output();
  }
  Pty pty;
  testing::NullDos dos;
  std::unique_ptr<TerminalBackend> backend;
  std::unique_ptr<Machine> machine;
};

// A present of an unchanged page, cursor and pointer costs nothing: the page is not even
// looked at, so a change made behind the machine's back shows only once the page is next
// taken for writing.
TEST_F(TerminalBackendTest, AnUnchangedPageIsNotLookedAt) {
  machine->Video().Char(3, 3) = 'a';
  machine->Present();
  ASSERT_NE(pty.Output().find('a'), std::string::npos);
  const_cast<VideoPage&>(std::as_const(*machine).Video()).Char(3, 4) = 'b';
  machine->Present();
  EXPECT_EQ(pty.Output(), "");
  machine->Video();
  machine->Present();
  EXPECT_NE(pty.Output().find('b'), std::string::npos);
}

// Soft blink turns the blinking cells while the program waits for input: an idle poll
// wakes at each turn and presents the other phase.
TEST(TerminalBackend, SoftBlinkTurnsWhileWaitingForInput) {
  Pty pty;
  std::string error;
  TerminalOptions options = pty.Options();
  options.blink = BlinkMode::kSoft;
  auto backend = TerminalBackend::Start(options, error);
  ASSERT_NE(backend, nullptr) << error;
  testing::NullDos dos;
  Machine machine(*backend, dos);
  backend->Attach(machine);
  pty.Output();  // the terminal's set-up
  for (int c = 1; c <= kScreenCols; ++c) machine.Video().Char(1, c) = ' ', machine.Video().Attr(1, c) = 0x07;
  machine.Video().Char(1, 5) = 'Q';
  machine.Video().Attr(1, 5) = 0x8E;
  machine.Present();
  testing::ModelTerminal term;
  term.Write(pty.Output());
  ASSERT_EQ(term.At(1, 5).glyph, U'Q');
  EXPECT_FALSE(term.At(1, 5).blink) << "the terminal's own blink is not used";
  // Hidden, then shown again, with nothing typed.
  bool hidden = false, back = false;
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  while (!back && std::chrono::steady_clock::now() < give_up) {
    backend->Pump(machine, 100ms);
    term.Write(pty.Output());
    hidden = hidden || term.At(1, 5).glyph == U' ';
    back = hidden && term.At(1, 5).glyph == U'Q';
  }
  EXPECT_TRUE(hidden) << "the blinking cell was never hidden";
  EXPECT_TRUE(back) << "the blinking cell never came back";
}

TEST_F(TerminalBackendTest, KeysAndMouseReachTheMachine) {
  EXPECT_TRUE(machine->Mouse().installed);
  pty.Type("\x1b[Aq\x1b[<2;12;7M");
  for (int i = 0; i < 20 && machine->Mouse().PendingPresses(MouseDriver::kRight) == 0; ++i)
    backend->Pump(*machine, 50ms);
  ASSERT_EQ(machine->Keys().Pending(), 2u);
  EXPECT_EQ(machine->Keys().Pop(), (KeyWord{0, scan::kUp}));
  EXPECT_EQ(machine->Keys().Pop(), (KeyWord{'q', 16}));
  EXPECT_EQ(machine->Mouse().Row(), 7);
  EXPECT_EQ(machine->Mouse().Col(), 12);
  EXPECT_EQ(machine->Mouse().HeldButtons(), 2u);

  // A lone Esc comes out once its timeout has passed, within one blocking pump.
  pty.Type("\x1b");
  backend->Pump(*machine, 500ms);
  ASSERT_TRUE(machine->Keys().HasKey());
  EXPECT_EQ(machine->Keys().Pop(), (KeyWord{27, scan::kEsc}));
}

TEST_F(TerminalBackendTest, AQuickClickIsSeenHeldForOneReading) {
  pty.Type("\x1b[<0;10;5M\x1b[<0;10;5m");
  for (int i = 0; i < 20 && machine->Mouse().PendingPresses(MouseDriver::kLeft) == 0; ++i)
    backend->Pump(*machine, 50ms);
  EXPECT_EQ(machine->Mouse().HeldButtons(), 1u);  // held until the next reading
  backend->Pump(*machine, 0ms);
  EXPECT_EQ(machine->Mouse().HeldButtons(), 0u);
  EXPECT_EQ(machine->Mouse().PendingPresses(MouseDriver::kLeft), 1);
}

TEST_F(TerminalBackendTest, MoreKeysThanTheBufferHoldsWaitTheirTurn) {
  const std::string many(40, 'x');
  pty.Type(many);
  backend->Pump(*machine, 100ms);
  EXPECT_EQ(machine->Keys().Pending(), Keyboard::kCapacity);
  int got = 0;
  for (int i = 0; i < 10 && got < 40; ++i) {
    while (machine->Keys().HasKey()) machine->Keys().Pop(), ++got;
    backend->Pump(*machine, 0ms);
  }
  while (machine->Keys().HasKey()) machine->Keys().Pop(), ++got;
  EXPECT_EQ(got, 40);
}

TEST_F(TerminalBackendTest, PresentSendsChangesOnlyAndTheBellRingsOncePerTone) {
  machine->Video().Char(3, 3) = 'Z';
  machine->Video().Attr(3, 3) = 0x07;
  backend->Present(*machine);
  EXPECT_NE(pty.Output().find('Z'), std::string::npos);
  backend->Present(*machine);
  EXPECT_EQ(pty.Output(), "");

  machine->SpeakerOn(440);
  machine->SpeakerOn(880);
  machine->SpeakerOff();
  EXPECT_EQ(pty.Output(), "\a");
  machine->Beep();
  EXPECT_EQ(pty.Output(), "\a");
}

TEST_F(TerminalBackendTest, SleepUntilWaitsAndTakesInput) {
  backend->Present(*machine);
  pty.Output();
  pty.Type("k");
  const auto start = backend->Now();
  backend->SleepUntil(*machine, start + 60ms);
  EXPECT_GE(backend->Now() - start, 60ms);
  EXPECT_EQ(machine->Keys().Pending(), 1u);
  EXPECT_EQ(pty.Output(), "");
}

TEST_F(TerminalBackendTest, ResizeShowsANoticeWhileTooSmallThenRedraws) {
  machine->Video().Char(1, 1) = 'A';
  backend->Present(*machine);
  pty.Output();

  pty.Resize(20, 70);
  raise(SIGWINCH);
  backend->Pump(*machine, 0ms);
  EXPECT_NE(pty.Output().find("Tavix needs at least 80x25"), std::string::npos);
  machine->Video().Char(1, 1) = 'B';
  backend->Present(*machine);
  EXPECT_EQ(pty.Output(), "");

  pty.Resize(30, 100);
  raise(SIGWINCH);
  backend->Pump(*machine, 0ms);
  const std::string redraw = pty.Output();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find('B'), std::string::npos);
}

// On a larger terminal the page sits in its middle: drawn there, and the mouse's cells read
// back onto it, a press beside the page counting for none of its cells. A resize centres it
// anew.
TEST(TerminalBackend, ALargerTerminalShowsThePageInItsMiddle) {
  Pty pty(43, 132);
  std::string error;
  auto backend = TerminalBackend::Start(pty.Options(), error);
  ASSERT_NE(backend, nullptr) << error;
  testing::NullDos dos;
  Machine machine(*backend, dos);
  backend->Attach(machine);
  machine.Video().Char(1, 1) = 'A';
  machine.Video().Char(25, 80) = 'Z';
  testing::ModelTerminal term(43, 132, true, 9, 26);
  pty.Output();  // the set-up
  backend->Present(machine);
  term.Write(pty.Output());
  EXPECT_EQ(term.At(10, 27).glyph, U'A');
  EXPECT_EQ(term.At(34, 106).glyph, U'Z');
  EXPECT_EQ(term.DrawnOutsidePage(), 0);

  pty.Type("\x1b[<0;33;12M");
  for (int i = 0; i < 20 && machine.Mouse().PendingPresses(MouseDriver::kLeft) == 0; ++i) backend->Pump(machine, 50ms);
  EXPECT_EQ(machine.Mouse().Row(), 3);
  EXPECT_EQ(machine.Mouse().Col(), 7);
  EXPECT_EQ(machine.Mouse().PendingPresses(MouseDriver::kLeft), 1);
  pty.Type("\x1b[<0;33;12m\x1b[<0;20;12M\x1b[<0;20;12m");
  backend->Pump(machine, 50ms);
  backend->Pump(machine, 50ms);
  EXPECT_EQ(machine.Mouse().PendingPresses(MouseDriver::kLeft), 1) << "a press left of the page";

  pty.Resize(30, 100);
  raise(SIGWINCH);
  backend->Pump(machine, 0ms);
  testing::ModelTerminal resized(30, 100, true, 2, 10);
  resized.Write(pty.Output());
  EXPECT_EQ(resized.At(3, 11).glyph, U'A');
  EXPECT_EQ(resized.At(27, 90).glyph, U'Z');
  EXPECT_EQ(resized.DrawnOutsidePage(), 0);
}

TEST_F(TerminalBackendTest, FinishPrintsTheRowsThatStayOnTheNormalScreen) {
  const std::string_view text = "Goodbye";
  for (std::size_t i = 0; i < text.size(); ++i) {
    machine->Video().Char(2, static_cast<int>(i) + 1) = static_cast<std::uint8_t>(text[i]);
    machine->Video().Attr(2, static_cast<int>(i) + 1) = 0x1F;
  }
  machine->Video().Char(3, 1) = 0xC4;
  machine->Video().Attr(3, 1) = 0x07;
  backend->Finish(machine->Video(), 2, 3);
  const std::string out = pty.Output();
  const std::size_t restored = out.find(Tty::kRestoreSequence);
  ASSERT_NE(restored, std::string::npos);
  EXPECT_EQ(out.substr(restored + Tty::kRestoreSequence.size()),
            std::string(Tty::kDrainRequest) + "\x1b[0;97;44mGoodbye\x1b[0m\r\n\x1b[0;37;40m\xe2\x94\x80\x1b[0m\r\n");
  backend->Finish(machine->Video(), 2, 3);  // once only
  EXPECT_EQ(pty.Output(), "");
}

TEST_F(TerminalBackendTest, AGoneTerminalEndsTheProgramWithEsc) {
  close(pty.master);
  pty.master = -1;
  machine->Video().Char(1, 1) = 'x';
  backend->Present(*machine);
  backend->Pump(*machine, 10ms);
  EXPECT_TRUE(backend->TerminalGone());
  ASSERT_TRUE(machine->Keys().HasKey());
  EXPECT_EQ(machine->Keys().Pop(), (KeyWord{27, scan::kEsc}));
}

// What the terminal sent before it answers the request at the end (a click's release in
// flight) is dropped; what follows the answer is the shell's. Without the mouse nothing is
// in flight, so nothing is asked and typeahead stays.
TEST(TerminalBackend, LeavingDropsWhatTheTerminalSentBeforeItsAnswer) {
  for (const bool mouse : {true, false}) {
    Pty pty;
    std::string error;
    auto backend = TerminalBackend::Start(pty.Options(mouse), error);
    ASSERT_NE(backend, nullptr) << error;
    pty.Output();
    pty.Type("\x1b[<0;40;25m\x1b[12;40Rls\n");
    backend->Finish();
    const std::string out = pty.Output();
    EXPECT_EQ(out.find(Tty::kDrainRequest) == std::string::npos, !mouse) << mouse;
    fcntl(pty.slave, F_SETFL, fcntl(pty.slave, F_GETFL) | O_NONBLOCK);
    char buf[256];
    const ssize_t n = read(pty.slave, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0),
              mouse ? "ls\n" : "\x1b[<0;40;25m\x1b[12;40Rls\n")
        << mouse;
  }
}

// A child shows a page and runs until a key comes; `stops` says how it finds SIGTSTP.
pid_t RunUntilAKey(Pty& pty, void (*stops)(int)) {
  const pid_t child = testing::ForkTied();
  if (child != 0) return child;
  close(pty.master);  // the test's side: a test that goes takes the terminal with it
  setpgid(0, 0);      // a group of its own is not orphaned, so that a stop really stops it
  testing::FreshSignalState(SIGTSTP);
  signal(SIGTSTP, stops);
  {
    std::string error;
    auto backend = TerminalBackend::Start(pty.Options(false), error);
    if (!backend) _exit(3);
    testing::NullDos dos;
    Machine machine(*backend, dos);
    machine.Video().Char(1, 1) = 'A';
    backend->Present(machine);
    while (machine.Keys().Pending() == 0) backend->Pump(machine, 50ms);
  }  // the terminal given back
  _exit(0);
}

// Reads the terminal's output onto `out` until it holds `wanted` after `from`.
::testing::AssertionResult OutputUntil(Pty& pty, std::string& out, std::string_view wanted, std::size_t from = 0) {
  return testing::WaitUntil(
      "\"" + testing::Printable(wanted) + "\" from the program",
      [&] {
        out += pty.Output();
        return out.find(wanted, from) != std::string::npos;
      },
      [&] { return "\"" + testing::Printable(out) + "\""; }, 5s);
}

// Ctrl-Z is a key here, but a stop from outside gives the shell its terminal back until the
// program continues, which then takes it again and draws the page anew.
TEST(TerminalBackend, AStopGivesTheTerminalBackUntilContinued) {
  Pty pty;
  const pid_t child = RunUntilAKey(pty, SIG_DFL);
  ASSERT_GT(child, 0);
  testing::ChildReaper reaper{child};
  std::string out;
  ASSERT_TRUE(OutputUntil(pty, out, "A"));
  const std::size_t page = out.find('A');
  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_TRUE(testing::WaitChild(child, status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
  EXPECT_TRUE(OutputUntil(pty, out, Tty::kRestoreSequence, page));

  kill(child, SIGCONT);
  std::string again;
  ASSERT_TRUE(OutputUntil(pty, again, "A"));
  EXPECT_NE(again.find("\x1b[?1049h"), std::string::npos);
  EXPECT_GT(again.find('A'), again.find("\x1b[?1049h"));
  const termios raw = pty.Modes();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  pty.Type("q");
  ASSERT_TRUE(testing::WaitChild(child, status));
  reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
}

// Started with stops ignored, as a caller may choose: they stay ignored.
TEST(TerminalBackend, AnIgnoredStopStaysIgnored) {
  Pty pty;
  const pid_t child = RunUntilAKey(pty, SIG_IGN);
  ASSERT_GT(child, 0);
  testing::ChildReaper reaper{child};
  std::string out;
  ASSERT_TRUE(OutputUntil(pty, out, "A"));
  kill(child, SIGTSTP);
  pty.Type("q");
  int status = 0;
  ASSERT_TRUE(testing::WaitChild(child, status, WUNTRACED));
  if (!WIFSTOPPED(status)) reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  out += pty.Output();
  const std::size_t restored = out.find(Tty::kRestoreSequence);
  ASSERT_NE(restored, std::string::npos);
  EXPECT_EQ(out.find(Tty::kRestoreSequence, restored + 1), std::string::npos) << "given back once, at the end";
}

// A child takes the terminal and dies of a signal: the terminal is back as it was, what the
// terminal still sent is read, and the child died of that very signal.
class TerminalSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignal, RestoresTheTerminalAndStillKills) {
  const int sig = GetParam();
  Pty pty;
  const pid_t child = testing::ForkTied();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testing::FreshSignalState(sig);
    std::string error;
    auto backend = TerminalBackend::Start(pty.Options(), error);
    if (!backend) _exit(3);
    raise(sig);
    _exit(4);
  }
  testing::ChildReaper reaper{child};
  std::string out;
  EXPECT_TRUE(OutputUntil(pty, out, Tty::kDrainRequest));
  pty.Type("\x1b[<0;40;25m\x1b[1;1R");
  int status = 0;
  ASSERT_TRUE(testing::WaitChild(child, status));
  reaper.pid = 0;
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), sig);
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
  EXPECT_NE(out.find(std::string(Tty::kRestoreSequence) + std::string(Tty::kDrainRequest)), std::string::npos);
  int queued = -1;
  ioctl(pty.slave, FIONREAD, &queued);
  EXPECT_EQ(queued, 0) << "the release was left for the shell";
}

INSTANTIATE_TEST_SUITE_P(Ending, TerminalSignal, ::testing::ValuesIn(testing::EndingSignalCases()),
                         [](const auto& info) { return testing::SignalName(info.param); });

// Real faults, each as a program meets it, but those that would first be a sanitizer's report
// (a division by zero, an undefined instruction), which stand in by their signal.
void WriteWhereNoPageIs() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
}
void ReadPastTheEndOfAMappedFile() {
  const int fd = memfd_create("tavix-test-bus", 0);
  if (ftruncate(fd, 4096) != 0) return;
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (ftruncate(fd, 0) != 0) return;
  static_cast<void>(*static_cast<volatile char*>(page));
}
int Deeper(int depth) {
  volatile char frame[256] = {};
  frame[0] = static_cast<char>(depth);
  return depth == 0 ? 0 : Deeper(depth + 1) + frame[0];  // a frame kept past the call: no loop
}
void OverflowTheStack() { Deeper(1); }
void RaiseFpe() { raise(SIGFPE); }
void RaiseIll() { raise(SIGILL); }

void Ignore(int sig) { signal(sig, SIG_IGN); }
void Block(int sig) {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, sig);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
}
void Leave(int) {}

struct CrashCase {
  const char* name;
  int signal;
  void (*inherited)(int);  // how the parent left the signal
  void (*crash)();
  friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

// A crash gives the terminal back, whatever the parent left the fault's signal as: an ignored
// or blocked fault signal kills all the same.
class TerminalCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(TerminalCrash, RestoresTheTerminal) {
  const CrashCase& c = GetParam();
  Pty pty;
  const pid_t child = testing::ForkTied();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testing::FreshSignalState(c.signal);
    c.inherited(c.signal);
    std::string error;
    auto backend = TerminalBackend::Start(pty.Options(false), error);
    if (!backend) _exit(3);
    c.crash();
    _exit(4);
  }
  testing::ChildReaper reaper{child};
  int status = 0;
  ASSERT_TRUE(testing::WaitChild(child, status));
  reaper.pid = 0;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
  EXPECT_NE(pty.Output().find(Tty::kRestoreSequence), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminalCrash,
                         ::testing::Values(CrashCase{"IgnoredAbort", SIGABRT, Ignore, [] { abort(); }},
                                           CrashCase{"IgnoredSegv", SIGSEGV, Ignore, WriteWhereNoPageIs},
                                           CrashCase{"IgnoredBus", SIGBUS, Ignore, ReadPastTheEndOfAMappedFile},
                                           CrashCase{"IgnoredFpe", SIGFPE, Ignore, RaiseFpe},
                                           CrashCase{"IgnoredIll", SIGILL, Ignore, RaiseIll},
                                           CrashCase{"BlockedAbort", SIGABRT, Block, [] { abort(); }},
                                           CrashCase{"BlockedSegv", SIGSEGV, Block, WriteWhereNoPageIs},
                                           CrashCase{"BlockedBus", SIGBUS, Block, ReadPastTheEndOfAMappedFile},
                                           CrashCase{"StackOverflow", SIGSEGV, Leave, OverflowTheStack}),
                         testing::CaseName());

}  // namespace
}  // namespace tavix
