// --baud in the view: a document building up on the page as its bytes came over a modem.
#include <algorithm>

#include "console/console.h"
#include "document/build_up.h"
#include "document/line_layout.h"
#include "machine/machine.h"
#include "viewer/tavix.h"

namespace tavix {
namespace {

constexpr int kPageRows = 23;

// As much of line `text` as `come` of its `raw` bytes show: its macros replaced as the board
// replaced them before sending, in proportion, and no colour code that is not whole yet.
std::string ArrivedPart(std::string text, MacroStates macros, const MacroRules& values, std::uint64_t come,
                        std::uint64_t raw) {
  SubstituteMacros(text, macros, values);
  if (come < raw) text.resize(static_cast<std::size_t>(text.size() * come / raw));
  const std::size_t at = text.rfind('@');
  if (at != std::string::npos && text.size() - at < 4 && (text.size() - at == 1 || (text[at + 1] | 0x20) == 'x'))
    text.resize(at);
  return text;
}

}  // namespace

bool Tavix::PlaybackStep(std::uint32_t start, std::uint64_t& arrived) {
  const std::uint32_t ticks = con_.machine.Ticks() - start;
  arrived = BytesBy(ticks * std::chrono::duration_cast<std::chrono::nanoseconds>(Machine::kTick), state_.baud);
  if (arrived >= document_.Content().size()) return false;
  const int mouse = state_.mousePresent ? -1 : 0;
  if (con_.input.InputWaiting(mouse)) {
    // Any key or click shows the rest at once; it does nothing else, but Ctrl-C leaves.
    int ascii = 0, scanCode = 0, left = 0, right = 0;
    con_.input.PollInput(mouse, ascii, scanCode, left, right);
    if (ascii == kInterruptKey && left == 0 && right == 0) ExitRestoring();
    return false;
  }
  return true;
}

void Tavix::PlayBack() {
  const std::uint32_t began = con_.machine.Ticks();
  std::uint64_t arrived = 0;
  const std::uint64_t length = document_.Content().size();
  con_.screen.ScrollUp(2, 1, 24, 80, 0);
  // The page follows the drawing down, as a caller's screen scrolled.
  if (document_.CanvasOf() != nullptr) {
    BuildUp up(document_, macroRules_);
    int shown = 0;  // the first row on the page
    do {
      up.ArriveTo(arrived);
      const Canvas::Written changed = up.TakeChanged();
      const Canvas& canvas = up.canvas();
      const int first = std::max(1, canvas.Rows() - (kPageRows - 1));
      for (int n = first; n < first + kPageRows; ++n)
        if (first != shown || (n - 1 >= changed.first && n - 1 < changed.end)) DrawCanvasRow(canvas, n, n - first + 2);
      shown = first;
      view_.first = first;
      view_.last = std::clamp(canvas.Rows(), 1, first + kPageRows - 1);
      WriteLineNumber();
      con_.input.WaitTicks(1);
    } while (PlaybackStep(began, arrived));
  } else {
    // The view's own lines: each drawn once whole, in order, the colours running on; the one
    // arriving drawn as far as it has come, from the colours before it.
    std::int64_t first = 1, whole = 0;
    // Where line n starts, or the end of the text past the last.
    const auto start = [&](std::int64_t n) {
      const auto line = document_.TextLine(n);
      return line ? line->first : length;
    };
    const auto ended = [&](std::int64_t n) {
      return document_.TextLine(n + 1) ? start(n + 1) <= arrived : arrived >= length;
    };
    const auto rowOf = [&](std::int64_t n) { return static_cast<int>(n - first) + 2; };
    do {
      std::int64_t begun = whole;
      while (document_.TextLine(begun + 1) && start(begun + 1) < arrived) ++begun;
      if (const std::int64_t top = std::max<std::int64_t>(1, begun - (kPageRows - 1)); top > first) {
        con_.screen.ScrollUp(2, 1, 24, 80, static_cast<int>(std::min<std::int64_t>(top - first, kPageRows)));
        first = top;
      }
      for (; whole < begun && ended(whole + 1); ++whole) {
        const std::int64_t n = whole + 1;
        if (n >= first) {
          con_.screen.PrintAt(std::string(80, ' '), rowOf(n), 1, 0x07, 0, 0);
          DrawLine(n, rowOf(n));
          continue;
        }
        // Scrolled away before it was seen: its colours and macros still run on.
        std::string line = document_.GetLine(n);
        SubstituteMacros(line, macros_, macroRules_);
        LineLayout layout;
        LayOutLine(line, view_.colour, state_.colourMode, layout);
      }
      if (whole < begun) {
        const std::int64_t n = whole + 1;
        const auto [from, to] = *document_.TextLine(n);
        const Colour colour = view_.colour;
        const MacroStates macros = macros_;
        con_.screen.PrintAt(std::string(80, ' '), rowOf(n), 1, 0x07, 0, 0);
        state_.printColour = view_.colour;
        RenderContext ctx = Render();
        RenderLine(ctx,
                   ArrivedPart(document_.GetLine(n), macros_, macroRules_, std::min(arrived, to) - from, to - from),
                   rowOf(n));
        view_.colour = colour;
        macros_ = macros;
      }
      view_.first = first;
      view_.last = std::max<std::int64_t>(begun, 1);
      WriteLineNumber();
      con_.input.WaitTicks(1);
    } while (PlaybackStep(began, arrived));
  }
  // The whole document, on the page its end shows on.
  End();
}

}  // namespace tavix
