#pragma once
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "terminal/input_decoder.h"
#include "terminal/presenter.h"
#include "terminal/tty.h"

namespace tavix {

struct TerminalOptions {
  bool mouse = true;       // false with --no-mouse
  bool truecolor = false;  // TerminalHasTruecolor() is the usual choice
  int inFd = 0, outFd = 1;
  bool colourErase = false;  // TerminalErasesInColour() is the usual choice
  BlinkMode blink = BlinkMode::kTerminal;
};

// The machine on a real terminal, its page in the middle of a larger one. If the terminal
// goes away (a write or read fails with EIO or EPIPE, or end of input), output stops and
// every Pump delivers an Esc key into an empty keyboard buffer so that the program ends
// through its normal exits.
class TerminalBackend : public Backend {
 public:
  static constexpr int kMinRows = kScreenRows, kMinCols = kScreenCols;
  // BlinkMode::kSoft shows blinking cells for this long, then hides them as long: about
  // 1.9 blinks a second, as a VGA board does.
  static constexpr Nanos kSoftBlinkPhase{263'000'000};

  // Checks that both fds are a terminal of at least 80x25 before touching anything, then
  // takes the terminal over. On failure: null, the terminal untouched, and a message for
  // stderr in `error`, without the program's name (the program then exits with status 2).
  static std::unique_ptr<TerminalBackend> Start(const TerminalOptions& options, std::string& error);
  ~TerminalBackend() override;  // restores the terminal unless Finish did

  // Tells the machine whether it has a mouse; call once the machine exists.
  void Attach(Machine& machine) const { machine.Mouse().installed = options_.mouse; }

  // Leaves the alternate screen and restores the terminal. With firstRow > 0, then prints
  // rows firstRow..lastRow of `page` onto the normal screen in their colours.
  void Finish(const VideoPage& page = {}, int firstRow = 0, int lastRow = 0);

  bool TerminalGone() const { return gone_; }

  void Present(Machine& machine) override;
  void Pump(Machine& machine, Nanos timeout) override;
  bool InputWaiting() const override { return !backlog_.empty(); }
  Nanos Now() override;
  void SleepUntil(Machine& machine, Nanos deadline) override;
  void Speaker(bool on, int hz) override;
  void Bell() override;

 private:
  TerminalBackend(const TerminalOptions& options, TerminalSize size);
  void Write(std::string_view bytes);
  // Waits up to `wait` for input or a resize, reads what is there and decodes it.
  void ReadInput(Machine& machine, Nanos wait);
  void HandleResize(Machine& machine);
  // Moves decoded events into the machine while its keyboard buffer has room.
  bool Deliver(Machine& machine);

  TerminalOptions options_;
  Tty tty_;
  Presenter presenter_;
  InputDecoder decoder_;
  std::deque<InputEvent> backlog_;
  // With soft blink and blinking cells on the terminal: how long until they change phase.
  std::optional<Nanos> UntilBlinkTurns();
  bool BlinkVisibleNow();

  std::optional<Appearance> shown_;  // what the terminal was last given to show
  bool shownBlinkVisible_ = true;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool tooSmall_ = false;
  bool gone_ = false;
  bool speakerOn_ = false;
  bool finished_ = false;
};

}  // namespace tavix
