/*
 * Puts a help window over the screen, waits for Esc and then brings back what it covered. The two
 * text tables are printed line by line at fixed rows, so their lengths and widths have to agree
 * with the window's edges. The covered screen is held in the program state's commandScreen only
 * while the window is up.
 */
#include "viewer/quick_help.h"

#include "console/console.h"
#include "document/program_state.h"
#include "widgets/window.h"

namespace tavix {
namespace {

// The commands from row 3 on, a blank row, and the credits on rows 17 to 21.
constexpr int kFirstRow = 3;
// Thirteen lines from row 3 end on row 15. A fourteenth would fill the blank row 16, and a
// fifteenth would land on row 17 and be overwritten by the credits.
constexpr const char* kCommandLines[] = {
    "Cursor control keys to change view",
    "Mouse wheel         to scroll three lines",
    "Press  A            to output an ANSI file",
    "Press  T            to output an ASCII file",
    "Press  M            to toggle color/mono mode",
    "Press  D            to select another path/file",
    "Press  ] [ :n :p    to view next/previous file",
    "Press  / n N        to find text, next, previous",
    "Press  C            to change EOF mark of file",
    "Press  X or ESC     to exit and restore screen",
    "Press  Q            to exit without screen restore",
    "(P) on status line  indicates @POFF@ in force",
    "(Q) on status line  indicates @QOFF@ in force",
};

// The widest of these has 51 characters, so from column 16 it ends at column 66, the window's
// right edge.
constexpr const char* kCredits[] = {
    "Tavix shows PCBoard display files in their colours",
    "as the callers of a board saw them, and writes them",
    "out as ANSI or plain ASCII files.",
    "Made for the sysops who keep the old boards alive,",
    "by the Tavix developers.",
};

}  // namespace

void QuickHelp(Console& con, ProgramState& state) {
  state.commandScreen.emplace();
  con.screen.SaveRect(*state.commandScreen, 1, 1, 25, 80, 0, 0);

  // Follows the mode that M toggles, not the adapter, so mono mode on a colour screen also gets
  // black on grey.
  const bool colour = state.colourMode;
  const int background = colour ? 4 : 7;
  const int textFg = colour ? 15 : 0;
  WindowSettings window;
  window.top = kFirstRow, window.left = 15, window.bottom = 21, window.right = 66;
  window.style = 4;
  window.foreground = colour ? 14 : 0;
  window.background = background;
  window.explode = -1;
  window.shadow = -2;
  window.titleColour = colour ? 11 : 0;
  window.title = "Quick Help";
  window.page = 0;
  window.directWrite = -1;
  WINDOW(con, window);

  int row = kFirstRow;
  for (const char* line : kCommandLines) {
    con.screen.Locate(row++, 16);
    con.screen.PrintHere(line, MakeAttr(textFg, background));
  }
  row = 17;
  for (const char* line : kCredits) {
    con.screen.Locate(row++, 16);
    con.screen.PrintHere(line, MakeAttr(10, background));
  }

  int ascii = 0, scanCode = 0, left = 0, right = 0;
  // Other keys are read and dropped here, so none of them reaches the view as a command.
  do {
    con.input.WaitInput(0, ascii, scanCode, left, right);
  } while (ascii != 27);

  con.screen.RestoreRect(*state.commandScreen, 1, 1, 25, 80, 0, 0);
  state.commandScreen.reset();
}

}  // namespace tavix
