#pragma once
#include <vector>

#include "picture/cell_rows.h"
#include "support/picture_reading.h"
#include "text/cp437.h"

namespace tavix::testing {

// Rows in which cell i holds code i % 256 in attribute i * 97 % 256, so every code and every
// attribute shows, beside cells of other attributes; the last row ends early, as a short
// line does.
inline std::vector<CellRow> EveryCodeAndAttribute() {
  std::vector<CellRow> rows(4);
  for (int i = 0; i < 4 * CellRow::kCols; ++i) {
    CellRow& row = rows[static_cast<std::size_t>(i / CellRow::kCols)];
    row.bytes[static_cast<std::size_t>(i % CellRow::kCols) * 2] = static_cast<std::uint8_t>(i % 256);
    row.bytes[static_cast<std::size_t>(i % CellRow::kCols) * 2 + 1] = static_cast<std::uint8_t>(i * 97 % 256);
    row.covered = CellRow::kCols;
  }
  rows.back().covered = 17;
  for (int col = 18; col <= CellRow::kCols; ++col) {
    rows.back().bytes[static_cast<std::size_t>(col - 1) * 2] = ' ';
    rows.back().bytes[static_cast<std::size_t>(col - 1) * 2 + 1] = 0x07;
  }
  return rows;
}

// How an attribute shows in a picture: the visible phase of a blink, or with ice a bright
// background.
inline SeenCell SeenAs(std::uint8_t code, std::uint8_t attr, bool ice) {
  const bool blink = attr & 0x80;
  return {Cp437ToUnicode(code), kVga[attr & 15], kVga[((attr >> 4) & 7) | (ice && blink ? 8 : 0)], blink && !ice};
}

}  // namespace tavix::testing
