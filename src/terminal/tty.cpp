#include "terminal/tty.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace tavix {
namespace {

// The one piece of global state: the started Tty, so that the signal handlers can reach
// its saved termios, its fds and its resize pipe. Set only while a Tty is started.
volatile std::sig_atomic_t gHaveActive = 0;
Tty* gActive = nullptr;

long MillisSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Reads and drops input up to the reply to a cursor position request (ESC [ row ; col R),
// for at most `limitMs`. One byte at a time, so that nothing typed after the reply is taken.
// Async-signal-safe.
void DrainUntilReply(int in, int limitMs) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  enum { kNone, kEsc, kParams, kParamsWithSemicolon } state = kNone;
  for (;;) {
    const long left = limitMs - MillisSince(start);
    if (left <= 0) return;
    pollfd p{in, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char c = 0;
    const ssize_t n = read(in, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;  // the terminal is gone
    if (c == '\x1b') {
      state = kEsc;
    } else if (state == kEsc) {
      state = c == '[' ? kParams : kNone;
    } else if (state == kParams || state == kParamsWithSemicolon) {
      if (c == 'R' && state == kParamsWithSemicolon) return;
      if (c == ';')
        state = kParamsWithSemicolon;
      else if (!((c >= '0' && c <= '9') || c == '?'))
        state = kNone;
    }
  }
}

}  // namespace

std::optional<TerminalSize> QueryTerminalSize(int fd) {
  winsize ws{};
  if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  return TerminalSize{ws.ws_row, ws.ws_col};
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

// Async-signal-safe, as WriteAll is.
void TtyGiveBack(Tty& t, int when) {
  // Once mouse reporting is off, what the terminal still sends is what it had in flight.
  if (WriteAll(t.out_, Tty::kRestoreSequence) && t.mouse_ && WriteAll(t.out_, Tty::kDrainRequest))
    DrainUntilReply(t.in_, Tty::kDrainLimitMs);
  tcsetattr(t.in_, when, &t.saved_);
}

void TtySignalHandler(int sig) {
  if (gHaveActive) TtyGiveBack(*gActive, TCSANOW);
  EndingSignalHandlers::DieBy(sig);
}

void TtyTakeAgain(Tty& t) {
  tcsetattr(t.in_, TCSANOW, &t.raw_);
  WriteAll(t.out_, t.setup_);
  const char byte = 'c';
  ssize_t ignored = write(t.resizePipe_[1], &byte, 1);  // the whole page is drawn again
  (void)ignored;
}

// Ctrl-Z is a key for the program, so a stop comes from kill(1) or a debugger: the shell
// gets its terminal back while the program is stopped.
void TtyStopHandler(int sig) {
  const int savedErrno = errno;
  if (gHaveActive) TtyGiveBack(*gActive, TCSANOW);
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &ours);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(sig);  // returns once continued
  sigprocmask(SIG_BLOCK, &just, nullptr);
  sigaction(sig, &ours, nullptr);
  if (gHaveActive) TtyTakeAgain(*gActive);
  errno = savedErrno;
}

void TtyResizeHandler(int) {
  const int savedErrno = errno;
  if (gHaveActive) {
    const char byte = 'w';
    ssize_t ignored = write(gActive->resizePipe_[1], &byte, 1);  // a full pipe already says it
    (void)ignored;
  }
  errno = savedErrno;
}

bool Tty::Start(bool mouse, std::string& error) {
  if (started_) return true;
  if (!isatty(in_) || !isatty(out_)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  if (gHaveActive) {
    error = "the terminal is already in use";
    return false;
  }
  if (tcgetattr(in_, &saved_) != 0) {
    error = "cannot read the terminal settings";
    return false;
  }
  if (pipe2(resizePipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = "cannot create a pipe";
    return false;
  }
  raw_ = saved_;
  // Ctrl-S, Ctrl-Q, Ctrl-C and Ctrl-Z are keys for the program, and CR stays CR.
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag = (raw_.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // Reads never block; waiting is done with poll(2).
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;
  setup_ = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
  mouse_ = mouse;
  if (mouse) setup_ += "\x1b[?1003h\x1b[?1006h";
  // Ready before any handler may need them.
  gActive = this;
  gHaveActive = 1;
  started_ = true;
  InstallHandlers();
  if (tcsetattr(in_, TCSANOW, &raw_) != 0) {
    Restore();
    error = "cannot set the terminal to raw mode";
    return false;
  }
  WriteAll(out_, setup_);
  return true;
}

void Tty::Restore() {
  if (!started_) return;
  // A stop from here on must not take the terminal again.
  if (stopHandled_) sigaction(SIGTSTP, &oldStopAction_, nullptr);
  stopHandled_ = false;
  // With the ending handlers still there, so that a signal now finds the terminal as it was.
  TtyGiveBack(*this, TCSADRAIN);
  RemoveHandlers();
  gHaveActive = 0;
  gActive = nullptr;
  close(resizePipe_[0]);
  close(resizePipe_[1]);
  resizePipe_[0] = resizePipe_[1] = -1;
  started_ = false;
}

bool Tty::TakeResize() {
  if (resizePipe_[0] < 0) return false;
  bool any = false;
  char buf[64];
  while (read(resizePipe_[0], buf, sizeof buf) > 0) any = true;
  return any;
}

void Tty::InstallHandlers() {
  endingHandlers_.Install(TtySignalHandler);
  struct sigaction sa {};
  sa.sa_handler = TtyResizeHandler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &oldResizeAction_);
  // A stop the caller chose to ignore stays ignored.
  sigaction(SIGTSTP, nullptr, &oldStopAction_);
  stopHandled_ = oldStopAction_.sa_handler != SIG_IGN;
  if (stopHandled_) {
    sa.sa_handler = TtyStopHandler;
    sigaction(SIGTSTP, &sa, nullptr);
  }
  handlersInstalled_ = true;
}

void Tty::RemoveHandlers() {
  if (!handlersInstalled_) return;
  endingHandlers_.Remove();
  sigaction(SIGWINCH, &oldResizeAction_, nullptr);
  if (stopHandled_) sigaction(SIGTSTP, &oldStopAction_, nullptr);
  stopHandled_ = false;
  handlersInstalled_ = false;
}

}  // namespace tavix
