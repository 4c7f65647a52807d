#include "viewer/render_line.h"

#include <algorithm>

#include "console/console.h"
#include "viewer/cursor_text.h"

namespace tavix {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A digit position beyond the end of the line counts as "0".
char DigitAt(const std::string& s, std::size_t i) { return i < s.size() ? s[i] : '0'; }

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

int RenderLine(RenderContext& ctx, std::string text, int row) {
  SubstituteMacros(text, ctx.macros, ctx.today);
  Screen& screen = ctx.con.screen;
  int col = 1;
  bool overflow = false;
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = text.find("@X", from);
    if (p == std::string::npos) break;
    const int bg = HexDigit(DigitAt(text, p + 2));
    const int fg = HexDigit(DigitAt(text, p + 3));
    if (bg < 0 || fg < 0) {
      from = p + 1;
      continue;
    }
    std::size_t len = p;
    if (len > 0) {
      if (col + static_cast<int>(len) - 1 > 79) {
        len = static_cast<std::size_t>(80 - col);
        overflow = true;
      }
      screen.Locate(row, col);
      screen.PrintHere(std::string_view(text).substr(0, len), ctx.colour.Attr());
      if (overflow) {
        screen.Locate(row, 80);
        ctx.state.printColour = {28, 0};
        ctx.text.Print(std::string(1, kOverflowMarker));
      }
      col = std::min(col + static_cast<int>(len), 80);
    }
    if (ctx.state.colourMode) {
      ctx.colour = bg >= 8 ? Colour{fg + 16, bg - 8} : Colour{fg, bg};
    } else {
      ctx.colour = {2, 0};
    }
    text.erase(0, std::min(p + 4, text.size()));
    from = 0;
    if (overflow) break;
  }
  if (!overflow && !text.empty()) {
    std::size_t len = text.size();
    if (static_cast<int>(len) + col > 80) {
      len = static_cast<std::size_t>(80 - col);
      overflow = true;
    }
    screen.Locate(row, col);
    screen.PrintHere(std::string_view(text).substr(0, len), ctx.colour.Attr());
    if (overflow) {
      screen.Locate(row, 80);
      screen.PrintHere(std::string(1, kOverflowMarker), attrs::kOverflow);
    }
    col += static_cast<int>(len);
  }
  screen.Locate(25, 52);
  screen.PrintHere(IndicatorField(ctx.macros), attrs::kBars);
  return overflow ? 80 : col - 1;
}

}  // namespace tavix
