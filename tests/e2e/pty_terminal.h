#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;

// One screen cell as the emulator holds it. Colours are palette indices, -1 for the
// terminal's default colour.
struct Cell {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
  bool blink = false;
};

// Where a wait was called, so that its failure points there; taken as a default argument.
// (std::source_location is not there for every compiler the tests are built with.)
struct CallSite {
  CallSite(const char* f = __builtin_FILE(), int l = __builtin_LINE()) : file(f), line(l) {}
  const char* file;
  int line;
};

struct LineModes {
  bool icanon = false;
  bool echo = false;
  bool isig = false;
};

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // NAME=value; nothing else is inherited
  std::string cwd;                // empty: the test's own
  int rows = 25;
  int cols = 80;
};

// A command running in its own pseudo-terminal, its output fed into libvterm.
class PtyTerminal {
 public:
  explicit PtyTerminal(const Launch& launch);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  pid_t Pid() const { return pid_; }

  // Writes to the program; should it read nothing for the bound, the test fails.
  void Send(std::string_view bytes, CallSite where = {});
  // The terminal takes a new size, as a window resized: the emulator's screen and the pty's,
  // which signals the program (SIGWINCH).
  void Resize(int rows, int cols);
  // An SGR-encoded press and release of the left button; 1-based column and row.
  void Click(int col, int row);
  // `bytes` go to the program the moment the emulator sees mouse reporting switched off,
  // before it reads anything the program sent after that: a release still in flight.
  void SendOnMouseOff(std::string bytes) { on_mouse_off_ = std::move(bytes); }

  // Every wait is bounded. One whose bound runs out, or whose program ends first, fails the test
  // where it was called, saying what it awaited and what the screen showed; after that, waits
  // on this terminal give up at once, so that a test whose screens never come fails fast.
  //
  // Feeds output into the emulator until `done` holds; `what` describes it for a failure.
  bool WaitFor(const std::function<bool()>& done, std::string_view what = {}, std::chrono::milliseconds timeout = 5s,
               CallSite where = {});
  bool WaitForText(int row, std::u32string_view text, std::chrono::milliseconds timeout = 5s, CallSite where = {});
  // Feeds output until none has come for `quiet`. Only for tests that count the bytes of
  // output once it has settled; others wait for what they expect with WaitFor.
  void WaitQuiet(std::chrono::milliseconds quiet = 150ms, std::chrono::milliseconds timeout = 5s, CallSite where = {});
  // Drains the output until the child has gone; its wait status, or none on timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 5s, CallSite where = {});
  bool Exited() const { return status_.has_value(); }
  // The screen as text with the program's state, as a failure shows it.
  std::string Describe() const;

  // 1-based row and column.
  Cell At(int row, int col) const;
  std::u32string Row(int row) const;
  std::string RowUtf8(int row) const;
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Whether any row of the visible screen holds `text`.
  bool ScreenHas(std::u32string_view text) const;

  bool AltScreen() const { return altscreen_; }
  bool EverAltScreen() const { return ever_altscreen_; }
  bool CursorVisible() const { return cursor_visible_; }
  int MouseMode() const { return mouse_; }
  bool EverMouse() const { return ever_mouse_; }
  const std::vector<std::string>& Titles() const { return titles_; }
  // OSC, DCS and CSI sequences the emulator did not act on, as text.
  const std::vector<std::string>& Unrecognised() const { return unrecognised_; }
  // Whether the pen for the next character written is the terminal's default one.
  bool PenIsDefault() const;

  // The line discipline's settings as the child left them.
  LineModes Modes() const;
  std::size_t TotalBytes() const { return total_bytes_; }
  const std::string& Output() const { return output_; }

  // Callbacks from the emulator.
  void OnTermProp(int prop, const void* value);
  void OnUnrecognised(std::string text);

 private:
  bool Pump(std::chrono::milliseconds wait);
  void Reap();
  void GiveUp(const CallSite& where, std::string_view what, std::chrono::milliseconds bound);

  int rows_, cols_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool eof_ = false;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool altscreen_ = false, ever_altscreen_ = false;
  bool cursor_visible_ = true;
  int mouse_ = 0;
  bool ever_mouse_ = false;
  std::vector<std::string> titles_;
  std::vector<std::string> unrecognised_;
  std::size_t total_bytes_ = 0;
  std::string output_;
  std::string on_mouse_off_;
  bool gave_up_ = false;
  std::string mark_;  // in the program's environment, so that what it leaves running is found
};

// A command run with pipes for stdin, stdout and stderr, no terminal at all.
struct PipedResult {
  int status = -1;
  std::string out;
  std::string err;
};
// Bounded as the terminal's waits are: a run that has not ended after `timeout` is killed and fails.
PipedResult RunPiped(const Launch& launch, std::string_view input = {}, std::chrono::milliseconds timeout = 5s,
                     CallSite where = {});

std::string ToUtf8(std::u32string_view text);

}  // namespace e2e
