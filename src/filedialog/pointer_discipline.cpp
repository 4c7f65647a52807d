#include "filedialog/pointer_discipline.h"

#include "console/console.h"

namespace tavix {

void HidePointer(Console& con, int mouse, bool& shown) {
  if (mouse != 0 && shown) {
    con.input.MouseHide();
    shown = false;
  }
}

void ShowPointer(Console& con, int mouse, bool& shown) {
  if (mouse != 0 && !shown) {
    con.input.MouseShow();
    shown = true;
  }
}

void CopyScreenToImage(Console& con, ScreenImage& image, int mouse, bool& shown, int page, int fast) {
  HidePointer(con, mouse, shown);
  con.screen.SaveScreen(image, page, fast);
  ShowPointer(con, mouse, shown);
}

void CopyImageToScreen(Console& con, const ScreenImage& image, int mouse, bool& shown, int page,
                       int fast) {
  HidePointer(con, mouse, shown);
  con.screen.RestoreScreen(image, page, fast);
  ShowPointer(con, mouse, shown);
}

void PlaceCursor(Console& con, int row, int col) {
  con.screen.Locate(row, col);
  const Cursor& c = con.machine.GetCursor();
  con.screen.CursorShape(c.startLine & 0x1F, c.endLine);
}

}  // namespace tavix
