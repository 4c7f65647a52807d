#include "picture/cell_rows.h"

#include <cstring>
#include <utility>

#include "console/console.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "viewer/cursor_text.h"
#include "viewer/render_line.h"
#include "viewer/program_state.h"

namespace tavix {

// A screen nobody sees: each line is drawn on its first row and read back from there.
struct CellRows::Screen {
  Screen(Dos& dos, bool mono, MacroDate today)
      : machine(backend, dos), con(machine), text(con, state), ctx{con, state, text, colour, macros, today} {
    state.colourMode = !mono;
  }
  ScriptedBackend backend;
  Machine machine;
  Console con;
  ProgramState state;
  CursorText text;
  Colour colour{7, 0};
  MacroStates macros;
  RenderContext ctx;
};

CellRows::CellRows(Dos& dos, bool mono, MacroDate today) : screen_(std::make_unique<Screen>(dos, mono, today)) {}

CellRows::~CellRows() = default;

const CellRow& CellRows::Draw(std::string line) {
  Screen& s = *screen_;
  s.state.printColour = s.colour;
  row_.covered = RenderLine(s.ctx, std::move(line), 1);
  const VideoPage& page = std::as_const(s.machine).Video();
  const std::size_t drawn = static_cast<std::size_t>(row_.covered) * 2;
  std::memcpy(row_.bytes.data(), page.bytes.data(), drawn);
  for (std::size_t i = drawn; i < row_.bytes.size(); i += 2) {
    row_.bytes[i] = ' ';
    row_.bytes[i + 1] = 0x07;
  }
  return row_;
}

CellPen PenOf(std::uint8_t attr, BlinkMode blink) {
  CellPen pen{attr & 0x0F, (attr >> 4) & 7, false};
  if (attr & 0x80) {
    if (blink == BlinkMode::kIce) pen.bg |= 8;
    else pen.blink = true;
  }
  return pen;
}

}  // namespace tavix
