#include "picture/cell_rows.h"

#include "document/program_state.h"

namespace tavix {

const CellRow& CellRows::Draw(std::string line) {
  SubstituteMacros(line, macros_, rules_);
  LayOutLine(line, colour_, colourMode_, layout_);
  for (const LineSegment& segment : layout_.segments)
    for (std::size_t i = 0; i < segment.text.size(); ++i) {
      const std::size_t at = (static_cast<std::size_t>(segment.col - 1) + i) * 2;
      row_.bytes[at] = static_cast<std::uint8_t>(segment.text[i]);
      row_.bytes[at + 1] = segment.attr;
    }
  if (layout_.overflow) {
    row_.bytes[(CellRow::kCols - 1) * 2] = static_cast<std::uint8_t>(kOverflowMark);
    row_.bytes[(CellRow::kCols - 1) * 2 + 1] = attrs::kOverflow;
  }
  row_.covered = layout_.covered;
  for (std::size_t i = static_cast<std::size_t>(row_.covered) * 2; i < row_.bytes.size(); i += 2) {
    row_.bytes[i] = ' ';
    row_.bytes[i + 1] = 0x07;
  }
  return row_;
}

CellPen PenOf(std::uint8_t attr, BlinkMode blink) {
  CellPen pen{attr & 0x0F, (attr >> 4) & 7, false};
  if (attr & 0x80) {
    if (blink == BlinkMode::kIce)
      pen.bg |= 8;
    else
      pen.blink = true;
  }
  return pen;
}

}  // namespace tavix
