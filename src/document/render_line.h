#pragma once
#include <string>

#include "document/program_state.h"
#include "text/macros.h"

namespace tavix {

struct Console;
class CursorText;

// What drawing a line reads and changes.
struct RenderContext {
  Console& con;
  ProgramState& state;  // colour-mode flag and print colour
  CursorText& text;
  Colour& colour;       // the colour state, carried from drawn line to drawn line
  MacroStates& macros;  // the paging states, kept across lines, pages and loads
  MacroRules values;    // what the macros show
};

// Draws one document line on row r from column 1: macros replaced, colour codes turned
// into colours, cut at column 79 with the overflow marker in column 80. Writes the
// indicator field of the status line. Returns how many columns from column 1 it covered:
// 80 when the marker was written.
int RenderLine(RenderContext& ctx, std::string text, int row);

// The characters RenderLine puts on the row from column 1 for `line`, without their colours:
// its macros replaced and its colour codes taken out, at most 79 (the overflow mark is none).
std::string ShownText(std::string line, const MacroRules& rules);

// The indicator field: "(P) ", "(Q) ", "(PQ)" or four spaces.
std::string IndicatorField(const MacroStates& states);

}  // namespace tavix
