#include "document/render_line.h"

#include "console/console.h"
#include "console/cursor_text.h"
#include "document/line_layout.h"

namespace tavix {

std::string IndicatorField(const MacroStates& states) {
  if (!states.p && !states.q) return "    ";
  std::string f = "(";
  if (states.p) f += 'P';
  if (states.q) f += 'Q';
  f += ") ";
  // "(PQ) " loses its blank here, so the field has four characters in every case and covers the
  // one before it.
  return f.substr(0, 4);
}

int RenderLine(RenderContext& ctx, std::string line, int row) {
  SubstituteMacros(line, ctx.macros, ctx.values);
  Screen& screen = ctx.con.screen;
  LineLayout layout;
  LayOutLine(line, ctx.colour, ctx.state.colourMode, layout);
  for (const LineSegment& segment : layout.segments) {
    screen.Locate(row, segment.col);
    screen.PrintHere(segment.text, segment.attr);
  }
  if (layout.overflow) {
    screen.Locate(row, 80);
    if (layout.markBeforeCode) {
      // This marker goes out at the cursor, so it leaves its colour as the print colour.
      ctx.state.printColour = {28, 0};
      ctx.text.Print(std::string(1, kOverflowMark));
    } else {
      screen.PrintHere(std::string(1, kOverflowMark), attrs::kOverflow);
    }
  }
  screen.Locate(25, 52);
  screen.PrintHere(IndicatorField(ctx.macros), attrs::kBars);
  return layout.covered;
}

std::string ShownText(std::string line, const MacroRules& rules) {
  // The states and colours a line leaves change none of its characters.
  MacroStates macros;
  SubstituteMacros(line, macros, rules);
  Colour colour{7, 0};
  LineLayout layout;
  LayOutLine(line, colour, true, layout);
  std::string shown;
  for (const LineSegment& segment : layout.segments) shown += segment.text;
  return shown;
}

}  // namespace tavix
