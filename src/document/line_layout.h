#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/colour.h"

namespace tavix {

// What a line puts in column 80 when it has more than 79 columns to show.
inline constexpr char kOverflowMark = '\xF1';

// One run of a drawn line: characters from column `col` on, in one attribute.
struct LineSegment {
  int col;
  std::string_view text;  // a piece of the laid-out line
  std::uint8_t attr;
};

// A document line as the view draws it from column 1: its colour codes taken out and turned
// into colours, cut at column 79.
struct LineLayout {
  std::vector<LineSegment> segments;
  bool overflow = false;        // the line went on past column 79: the mark belongs in column 80
  bool markBeforeCode = false;  // the text was cut before a colour code, not at the line's end
  int covered = 0;              // columns from column 1 it covers: 80 with the mark
};

// Lays out `text` (its macros already replaced) in the colour state `colour`, which the
// codes change and the next line carries on with. In mono every coded text shows as 02h.
// The segments point into `text`; `out` is reused from line to line.
void LayOutLine(std::string_view text, Colour& colour, bool colourMode, LineLayout& out);

}  // namespace tavix
