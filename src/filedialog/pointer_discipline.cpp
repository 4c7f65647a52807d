/*
 * Keeps the mouse pointer out of screen copies and shows the text cursor at a given cell. Both
 * copy functions hold a hiding guard until the copy is done.
 */
#include "filedialog/pointer_discipline.h"

#include "console/console.h"
#include "console/pointer.h"

namespace tavix {

void CopyScreenToImage(Console& con, ScreenImage& image, int mouse, bool& shown, int page, int fast) {
  PointerHidden hidden(Pointer(con.input, mouse != 0, shown));
  con.screen.SaveScreen(image, page, fast);
}

void CopyImageToScreen(Console& con, const ScreenImage& image, int mouse, bool& shown, int page, int fast) {
  PointerHidden hidden(Pointer(con.input, mouse != 0, shown));
  con.screen.RestoreScreen(image, page, fast);
}

void PlaceCursor(Console& con, int row, int col) {
  con.screen.Locate(row, col);
  const Cursor& c = con.machine.GetCursor();
  // The mask clears bit 5, which turns the cursor off on PC hardware: 0x2D becomes 0x0D.
  con.screen.CursorShape(c.startLine & 0x1F, c.endLine);
}

}  // namespace tavix
