#include "viewer/render_line.h"

#include <algorithm>

#include "console/console.h"
#include "console/cursor_text.h"

namespace tavix {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A digit position beyond the end of the line counts as "0".
char DigitAt(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '0'; }

constexpr char kOverflowMarker = '\xF1';

}  // namespace

std::string IndicatorField(const MacroStates& states) {
  if (!states.p && !states.q) return "    ";
  std::string f = "(";
  if (states.p) f += 'P';
  if (states.q) f += 'Q';
  f += ") ";
  return f.substr(0, 4);
}

namespace {

// Writes as much of `segment` as fits before column 80 at (row, col) and moves col on;
// returns whether some of it did not fit.
bool WriteSegment(Screen& screen, std::string_view segment, int row, int& col, std::uint8_t attr) {
  const bool overflow = col + static_cast<int>(segment.size()) > 80;
  if (overflow) segment = segment.substr(0, static_cast<std::size_t>(80 - col));
  screen.Locate(row, col);
  screen.PrintHere(segment, attr);
  col = std::min(col + static_cast<int>(segment.size()), 80);
  return overflow;
}

}  // namespace

int RenderLine(RenderContext& ctx, std::string line, int row) {
  SubstituteMacros(line, ctx.macros, ctx.today);
  Screen& screen = ctx.con.screen;
  // What is left of the line; segments and codes are dropped from its front as they are used.
  std::string_view text = line;
  int col = 1;
  bool overflow = false;
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = text.find("@X", from);
    if (p == std::string_view::npos) break;
    const int bg = HexDigit(DigitAt(text, p + 2));
    const int fg = HexDigit(DigitAt(text, p + 3));
    if (bg < 0 || fg < 0) {
      from = p + 1;
      continue;
    }
    if (p > 0) {
      overflow = WriteSegment(screen, text.substr(0, p), row, col, ctx.colour.Attr());
      if (overflow) {
        // This marker goes out at the cursor, so it leaves its colour as the print colour.
        screen.Locate(row, 80);
        ctx.state.printColour = {28, 0};
        ctx.text.Print(std::string(1, kOverflowMarker));
      }
    }
    if (ctx.state.colourMode) {
      ctx.colour = bg >= 8 ? Colour{fg + 16, bg - 8} : Colour{fg, bg};
    } else {
      ctx.colour = {2, 0};
    }
    text.remove_prefix(std::min(p + 4, text.size()));
    from = 0;
    if (overflow) break;
  }
  if (!overflow && !text.empty()) {
    overflow = WriteSegment(screen, text, row, col, ctx.colour.Attr());
    if (overflow) {
      screen.Locate(row, 80);
      screen.PrintHere(std::string(1, kOverflowMarker), attrs::kOverflow);
    }
  }
  screen.Locate(25, 52);
  screen.PrintHere(IndicatorField(ctx.macros), attrs::kBars);
  return overflow ? 80 : col - 1;
}

}  // namespace tavix
