#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "console/colour.h"
#include "document/line_layout.h"
#include "text/macros.h"
#include "text/sgr.h"

namespace tavix {

// One document line as the viewer shows it: 80 cells laid out as a row of text memory
// (character, attribute). Cells the line does not reach are spaces in 07h.
struct CellRow {
  static constexpr int kCols = 80;
  std::array<std::uint8_t, kCols * 2> bytes{};
  int covered = 0;  // how many cells from column 1 the line drew
  std::uint8_t Char(int col) const { return bytes[static_cast<std::size_t>(col - 1) * 2]; }
  std::uint8_t Attr(int col) const { return bytes[static_cast<std::size_t>(col - 1) * 2 + 1]; }
};

// Draws a document's lines one after another with the view's own line layout, so the cells
// are the ones the view and --cat show: macros replaced, colour codes applied, the text cut
// at column 79 with the overflow mark, the colour state carried from line to line. It
// starts as after a load: 07h, the paging states cleared.
class CellRows {
 public:
  CellRows(bool mono, MacroRules macros) : colourMode_(!mono), rules_(std::move(macros)) {}

  // The row of the next line; valid until the next call.
  const CellRow& Draw(std::string line);

 private:
  bool colourMode_;
  MacroRules rules_;
  Colour colour_{7, 0};
  MacroStates macros_;
  LineLayout layout_;
  CellRow row_;
};

// How a cell's attribute looks in a picture: colours 0 to 15 and whether it blinks. Bit 7
// is a bright background with BlinkMode::kIce and blinking otherwise.
struct CellPen {
  int fg = 7, bg = 0;
  bool blink = false;
  bool operator==(const CellPen&) const = default;
};
CellPen PenOf(std::uint8_t attr, BlinkMode blink);

}  // namespace tavix
