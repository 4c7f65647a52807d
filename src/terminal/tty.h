#pragma once
#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "process/ending_signals.h"

namespace tavix {

struct TerminalSize {
  int rows = 0, cols = 0;
};

// The size of the terminal on `fd`, changing nothing; none when it is not a terminal.
std::optional<TerminalSize> QueryTerminalSize(int fd);

// Writes all of `data`, riding out EINTR and EAGAIN. False when the terminal is gone
// (EIO, EPIPE) or another error stops the write. Async-signal-safe.
bool WriteAll(int fd, std::string_view data);

// The terminal as the session needs it: raw input, alternate screen, autowrap off and,
// when asked, mouse reporting. Whatever way the process ends, the terminal is put back:
// through Restore or the destructor, or from the signal handlers this installs. A stop
// (SIGTSTP) gives it back too, and takes it again on continuing; the resize fd then asks
// for a full redraw. Only one Tty may be started at a time.
class Tty {
 public:
  Tty(int inFd, int outFd) : in_(inFd), out_(outFd) {}
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  ~Tty() { Restore(); }

  // False with a message, and the terminal untouched, when it cannot start.
  bool Start(bool mouse, std::string& error);
  // Back to how the terminal was; does nothing when not started.
  void Restore();
  bool Started() const { return started_; }

  // Readable after a SIGWINCH; TakeResize drains it and says whether one came.
  int ResizeFd() const { return resizePipe_[0]; }
  bool TakeResize();

  // What Restore sends: mouse off, colours and scroll region reset, autowrap on, cursor
  // shape and visibility back, alternate screen left.
  static constexpr std::string_view kRestoreSequence =
      "\x1b[?1003l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[r\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l";
  // Then a cursor position request: what the terminal sent before its reply (a click's
  // release in flight) is read and dropped, for at most kDrainLimitMs.
  static constexpr std::string_view kDrainRequest = "\x1b[6n";
  static constexpr int kDrainLimitMs = 200;

 private:
  friend void TtyGiveBack(Tty&, int);
  friend void TtySignalHandler(int);
  friend void TtyResizeHandler(int);
  friend void TtyStopHandler(int);
  friend void TtyTakeAgain(Tty&);
  void InstallHandlers();
  void RemoveHandlers();

  int in_, out_;
  bool started_ = false;
  bool mouse_ = false;
  termios saved_{}, raw_{};
  std::string setup_;  // what Start sent, sent again after a stop
  int resizePipe_[2] = {-1, -1};
  EndingSignalHandlers endingHandlers_;
  struct sigaction oldResizeAction_ {};
  struct sigaction oldStopAction_ {};
  bool stopHandled_ = false;
  bool handlersInstalled_ = false;
};

}  // namespace tavix
