/*
 * Holds the mouse sampling, repeat pacing and click mapping that a list's input loop calls on each
 * pass, plus the trimming of stored names. The ListMouse passed in carries state between passes,
 * so the caller keeps one for the life of the list.
 */
#include "filedialog/list_common.h"

#include "console/console.h"
#include "console/path_text.h"

namespace tavix {

void SampleListMouse(Console& con, int mouse, int pressLeft, int pressRight, const CellArea& list, ListMouse& m) {
  if (mouse == 0) {
    m.left = pressLeft;
    m.right = pressRight;
    return;
  }
  con.input.MouseButtons(m.left, m.right);
  con.input.MousePos(m.row, m.col);
  const bool over = list.Contains(m.row, m.col);
  // inside is dropped only with the button up, which lets a drag go on scrolling beyond the list's
  // edge.
  if (m.left == 0 && !over) m.inside = false;
  if (over) {
    m.inside = true;
    if (m.left == 0) m.armed = true;
  }
}

int TakeWheel(Console& con, int mouse) {
  int notches = 0;
  if (mouse != 0) con.input.MouseWheel(notches);
  return notches;
}

bool WheelWaiting(Console& con, int mouse) {
  int notches = 0;
  if (mouse != 0) con.input.MouseWheelWaiting(notches);
  return notches != 0;
}

void WaitForRepeat(Console& con, int distance, int near) { con.input.WaitTicks(distance < near ? 2 : 1); }

int OutsideClickCode(int row, int col, const CellArea& otherBox) {
  // Cells in none of the areas give 0, as does the 0, 0 position a list keeps without a mouse.
  if (CellArea{4, 21, 4, 70}.Contains(row, col)) return 5;
  if (otherBox.Contains(row, col)) return 6;
  if (CellArea{22, 19, 22, 24}.Contains(row, col)) return 7;
  if (CellArea{22, 35, 22, 44}.Contains(row, col)) return 8;
  if (CellArea{22, 55, 22, 62}.Contains(row, col)) return 9;
  return 0;
}

std::string RecordName(std::string record) {
  int length = 0;
  TrimText(record, 2, length);
  record.resize(static_cast<std::size_t>(length));
  return record;
}

}  // namespace tavix
