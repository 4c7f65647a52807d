#include "terminal/tty.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavix {
namespace {

constexpr std::array<int, Tty::kHandledSignals> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGWINCH};

// The one piece of global state: the started Tty, so that the signal handlers can reach
// its saved termios, its fds and its resize pipe. Set only while a Tty is started.
volatile std::sig_atomic_t gHaveActive = 0;
Tty* gActive = nullptr;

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

// Async-signal-safe only: write(2), tcsetattr, sigaction, raise.
void TtySignalHandler(int sig) {
  const int savedErrno = errno;
  if (gHaveActive) {
    Tty* t = gActive;
    std::string_view seq = Tty::kRestoreSequence;
    ssize_t ignored = write(t->out_, seq.data(), seq.size());
    (void)ignored;
    tcsetattr(t->in_, TCSANOW, &t->saved_);
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  errno = savedErrno;
  raise(sig);  // delivered with the default action once this handler returns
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
  gActive = this;
  gHaveActive = 1;
  started_ = true;
  InstallHandlers();

  termios raw = saved_;
  // Ctrl-S, Ctrl-Q, Ctrl-C and Ctrl-Z are keys for the program, and CR stays CR.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // Reads never block; waiting is done with poll(2).
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_, TCSANOW, &raw) != 0) {
    Restore();
    error = "cannot set the terminal to raw mode";
    return false;
  }
  std::string setup = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
  if (mouse) setup += "\x1b[?1003h\x1b[?1006h";
  WriteAll(out_, setup);
  return true;
}

void Tty::Restore() {
  if (!started_) return;
  WriteAll(out_, kRestoreSequence);
  tcsetattr(in_, TCSADRAIN, &saved_);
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
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction sa {};
    sa.sa_handler = kSignals[i] == SIGWINCH ? TtyResizeHandler : TtySignalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = kSignals[i] == SIGWINCH ? SA_RESTART : 0;
    sigaction(kSignals[i], &sa, &oldActions_[i]);
  }
  handlersInstalled_ = true;
}

void Tty::RemoveHandlers() {
  if (!handlersInstalled_) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &oldActions_[i], nullptr);
  handlersInstalled_ = false;
}

}  // namespace tavix
