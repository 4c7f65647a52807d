/*
 * Runs the machine's screen, keyboard and mouse on a real terminal through two file descriptors.
 * Output goes from Present through the presenter's diff to Write; input goes from ReadInput
 * through the decoder into a backlog, which Deliver empties into the machine. Pump ties these
 * together, waking for input, a resize, a pending Esc or a blink turn. A failed write or closed
 * input sets gone_, after which drawing stops and Pump hands out Esc keys instead of waiting.
 * Finish or the destructor gives the terminal back.
 */
#include "terminal/terminal_backend.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "text/cp437.h"
#include "text/sgr.h"

namespace tavix {
namespace {

// An unknown size counts as too small.
bool LargeEnough(const std::optional<TerminalSize>& size) {
  return size && size->rows >= TerminalBackend::kMinRows && size->cols >= TerminalBackend::kMinCols;
}

std::string SizeNotice(TerminalSize size) {
  const std::string_view text = "Tavix needs at least 80x25";
  std::string out = "\x1b[0m\x1b[2J\x1b[?25l";
  if (size.rows < 1 || size.cols < 1) return out;
  const std::string_view shown =
      text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(size.cols)));
  // The text is 26 characters, so 40 columns give column 1 + 14 / 2 = 8; at 20 columns it is cut
  // to 20 and starts in column 1.
  const int col = 1 + (size.cols - static_cast<int>(shown.size())) / 2;
  out += "\x1b[" + std::to_string((size.rows + 1) / 2) + ";" + std::to_string(col) + "H";
  out += shown;
  return out;
}

// A page row in its colours, without the trailing cells that show nothing but the
// terminal's own background.
std::string RowText(const VideoPage& page, int row, bool truecolor, BlinkMode blink) {
  int last = kScreenCols;
  while (last > 0) {
    const std::uint8_t ch = page.Char(row, last);
    const bool blank = ch == 0 || ch == ' ' || ch == 255;
    // A blank with a background colour still shows, so 17h ends the trimming while 07h is dropped.
    if (!blank || (page.Attr(row, last) & 0x70) != 0) break;
    --last;
  }
  std::string out;
  std::optional<std::uint8_t> sgr;
  for (int col = 1; col <= last; ++col) {
    AppendSgr(out, sgr, page.Attr(row, col), truecolor, blink);
    sgr = page.Attr(row, col);
    out += Cp437ToUtf8(page.Char(row, col));
  }
  // The reset keeps the row's colours from leaking past it, and lets the next row start from an
  // unknown state.
  return out + "\x1b[0m\n";
}

int PollMillis(Backend::Nanos wait) {
  if (wait == Backend::kForever) return -1;
  if (wait <= Backend::Nanos{0}) return 0;
  // Round up so that a short wait does not turn into a spin of zero-length polls.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  // The cap can end a long wait early; Pump then finds its deadline not reached and polls again.
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::Start(const TerminalOptions& options, std::string& error) {
  if (!isatty(options.inFd) || !isatty(options.outFd)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  const auto size = QueryTerminalSize(options.outFd);
  if (!LargeEnough(size)) {
    error = size ? "the terminal is " + std::to_string(size->cols) + "x" + std::to_string(size->rows) +
                       "; it needs at least 80x25"
                 : "cannot tell the size of the terminal";
    return nullptr;
  }
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend(options, *size));
  if (!backend->tty_.Start(options.mouse, error)) return nullptr;
  return backend;
}

// The presenter's traits are filled by position, so their order here must follow TerminalTraits.
TerminalBackend::TerminalBackend(const TerminalOptions& options, TerminalSize size)
    : options_(options),
      tty_(options.inFd, options.outFd),
      presenter_({options.truecolor, options.colourErase, size.rows, size.cols, options.blink}) {}

// Also runs after Finish or a failed start, so Restore must bear being called again.
TerminalBackend::~TerminalBackend() { tty_.Restore(); }

// Only the first call acts. The terminal is restored before the rows are printed, so they land on
// the screen the user returns to; a firstRow of 0 or less prints none.
void TerminalBackend::Finish(const VideoPage& page, int firstRow, int lastRow) {
  if (finished_) return;
  finished_ = true;
  tty_.Restore();
  if (firstRow <= 0 || gone_) return;
  std::string out;
  for (int row = firstRow; row <= std::min(lastRow, kScreenRows); ++row)
    out += RowText(page, row, options_.truecolor, presenter_.Blink());
  Write(out);
}

void TerminalBackend::Write(std::string_view bytes) {
  if (gone_ || bytes.empty()) return;
  if (!WriteAll(options_.outFd, bytes)) gone_ = true;
}

void TerminalBackend::Present(Machine& machine) {
  if (gone_ || finished_ || tooSmall_) {
    machine.TakeScrollHints();  // nothing is drawn, so the moves are moot
    return;
  }
  // An unchanged page, cursor and pointer cost nothing: the page is not even looked at.
  const Appearance now = machine.Seen();
  const bool visible = BlinkVisibleNow();
  // A blink turn alone forces a redraw only if the last picture held blinking cells.
  if (shown_ == now && (visible == shownBlinkVisible_ || !presenter_.ShowsBlinkingCells())) return;
  presenter_.SetBlinkVisible(visible);
  Write(presenter_.Present(machine));
  shown_ = now;
  shownBlinkVisible_ = visible;
}

bool TerminalBackend::BlinkVisibleNow() {
  return options_.blink != BlinkMode::kSoft || (Now() / kSoftBlinkPhase) % 2 == 0;
}

std::optional<Backend::Nanos> TerminalBackend::UntilBlinkTurns() {
  if (options_.blink != BlinkMode::kSoft || !presenter_.ShowsBlinkingCells() || gone_ || tooSmall_) return std::nullopt;
  const Nanos now = Now();
  // The time to the next phase boundary, never zero: at 2.3 phases it is 3 - 2.3 = 0.7 of a phase.
  return (now / kSoftBlinkPhase + 1) * kSoftBlinkPhase - now;
}

void TerminalBackend::HandleResize(Machine& machine) {
  if (!tty_.TakeResize()) return;
  const auto size = QueryTerminalSize(options_.outFd);
  tooSmall_ = !LargeEnough(size);
  if (size) presenter_.Resize(size->rows, size->cols);
  // Needed when the size could not be read, as Resize was then skipped; the notice or the new size
  // has spoiled what the presenter remembers.
  presenter_.FullRedraw();
  // Without this, Present would take an unchanged page for one already on the screen and draw
  // nothing.
  shown_.reset();
  if (tooSmall_)
    Write(SizeNotice(size.value_or(TerminalSize{})));
  else
    Present(machine);
}

void TerminalBackend::ReadInput(Machine& machine, Nanos wait) {
  pollfd fds[2] = {{options_.inFd, POLLIN, 0}, {tty_.ResizeFd(), POLLIN, 0}};
  const int ready = poll(fds, 2, PollMillis(wait));
  if (ready < 0) return;  // EINTR: a signal, most likely the resize; the caller loops
  // Resizes go first, so that mouse cells delivered later are taken against the new page offset.
  if (fds[1].revents & POLLIN) HandleResize(machine);
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[4096];
    const ssize_t n = read(options_.inFd, buf, sizeof buf);
    if (n > 0)
      decoder_.Feed({buf, static_cast<std::size_t>(n)}, Now());
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
      gone_ = true;
  }
}

// Hands over events in order and tells whether any went. Whatever stops it stays at the front of
// the backlog for the next call.
bool TerminalBackend::Deliver(Machine& machine) {
  for (const InputEvent& e : decoder_.TakeEvents()) backlog_.push_back(e);
  bool any = false;
  unsigned pressedNow = 0;
  while (!backlog_.empty()) {
    const InputEvent& e = backlog_.front();
    // A press and its release read in one go would leave the button never seen held; the
    // release waits for the next reading.
    if (e.kind == InputEvent::Kind::kMouseRelease && (pressedNow & (1u << e.button))) return any;
    if (e.kind == InputEvent::Kind::kMousePress) pressedNow |= 1u << e.button;
    switch (e.kind) {
      case InputEvent::Kind::kKey:
        // Mouse events behind the key wait too, which keeps the order of input.
        if (machine.Keys().Pending() >= Keyboard::kCapacity) return any;  // keep it for later
        machine.Keys().Push(e.key);
        break;
      case InputEvent::Kind::kMouseMove:
        // The terminal's cell on the page; beside a page in the middle, off it.
        if (options_.mouse)
          machine.Mouse().MovedToCell(e.row - presenter_.Offset().rows, e.col - presenter_.Offset().cols);
        break;
      case InputEvent::Kind::kMousePress:
        if (options_.mouse) machine.Mouse().Pressed(e.button);
        break;
      case InputEvent::Kind::kMouseRelease:
        if (options_.mouse) machine.Mouse().Released(e.button);
        break;
      case InputEvent::Kind::kMouseWheel:
        if (options_.mouse) machine.Mouse().Wheel(e.notches);
        break;
    }
    backlog_.pop_front();
    any = true;
  }
  return any;
}

// Returns once something was delivered or the timeout is over. Even a zero timeout, or a backlog
// delivered at once, gets one poll without waiting.
void TerminalBackend::Pump(Machine& machine, Nanos timeout) {
  const Nanos deadline = timeout == kForever ? kForever : Now() + timeout;
  bool delivered = Deliver(machine);
  for (;;) {
    if (gone_) {
      // A program waiting for a key would otherwise hang; one Esc at a time lets it back out.
      if (!machine.Keys().HasKey()) machine.Keys().Push(KeyForChar(27));
      return;
    }
    Nanos now = Now();
    Nanos wait = delivered ? Nanos{0} : deadline == kForever ? kForever : std::max(Nanos{0}, deadline - now);
    // Wakes in time for Poll to turn a lone Esc into a key.
    if (auto limit = decoder_.WaitLimit(now)) wait = std::min(wait, *limit);
    // Blinking cells on the terminal turn at their time, idle or not; without them nothing
    // wakes the program.
    const std::optional<Nanos> blinkTurn = UntilBlinkTurns();
    if (blinkTurn) wait = std::min(wait, *blinkTurn);
    ReadInput(machine, wait);
    // ReadInput may already have redrawn after a resize, in which case the phases agree and this
    // is skipped.
    if (blinkTurn && BlinkVisibleNow() != shownBlinkVisible_) Present(machine);
    decoder_.Poll(Now());
    delivered = Deliver(machine) || delivered;
    if (delivered || Now() >= deadline) return;
  }
}

Backend::Nanos TerminalBackend::Now() {
  return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - start_);
}

// Pump returns early on input, hence the loop; input keeps being taken during the sleep.
void TerminalBackend::SleepUntil(Machine& machine, Nanos deadline) {
  while (Now() < deadline) {
    if (gone_) {
      // Pump returns at once when the terminal is gone, so looping on it would spin until the
      // deadline.
      std::this_thread::sleep_for(deadline - Now());
      return;
    }
    Pump(machine, deadline - Now());
  }
}

// The second argument is ignored. Only a change from off to on rings, so on, on, off, on gives two
// bells.
void TerminalBackend::Speaker(bool on, int) {
  if (on && !speakerOn_) Bell();
  speakerOn_ = on;
}

void TerminalBackend::Bell() { Write("\a"); }

}  // namespace tavix
