#include "document/line_layout.h"

#include <algorithm>

#include "text/code_digits.h"

namespace tavix {
namespace {

// A digit position beyond the end of the line counts as "0".
char DigitAt(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '0'; }

// Adds as much of `text` as fits before column 80 at column `col` and moves col on; returns
// whether some of it did not fit.
bool AddSegment(LineLayout& out, std::string_view text, int& col, std::uint8_t attr) {
  const bool overflow = col + static_cast<int>(text.size()) > 80;
  if (overflow) text = text.substr(0, static_cast<std::size_t>(80 - col));
  out.segments.push_back({col, text, attr});
  col = std::min(col + static_cast<int>(text.size()), 80);
  return overflow;
}

}  // namespace

void LayOutLine(std::string_view text, Colour& colour, bool colourMode, LineLayout& out) {
  out.segments.clear();
  out.overflow = out.markBeforeCode = false;
  int col = 1;
  std::size_t from = 0;
  // Segments and codes are dropped from the front of `text` as they are used.
  for (;;) {
    const std::size_t p = text.find("@X", from);
    if (p == std::string_view::npos) break;
    const int bg = CodeDigitValue(DigitAt(text, p + 2));
    const int fg = CodeDigitValue(DigitAt(text, p + 3));
    if (bg < 0 || fg < 0) {
      from = p + 1;
      continue;
    }
    if (p > 0) out.overflow = out.markBeforeCode = AddSegment(out, text.substr(0, p), col, colour.Attr());
    // A code cut off with its text still takes effect.
    if (colourMode) {
      colour = bg >= 8 ? Colour{fg + 16, bg - 8} : Colour{fg, bg};
    } else {
      colour = {2, 0};
    }
    text.remove_prefix(std::min(p + 4, text.size()));
    from = 0;
    if (out.overflow) break;
  }
  if (!out.overflow && !text.empty()) out.overflow = AddSegment(out, text, col, colour.Attr());
  out.covered = out.overflow ? 80 : col - 1;
}

}  // namespace tavix
