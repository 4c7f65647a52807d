/*
 * Shows a two-line message box over the current screen and holds the program there until Esc. A
 * failed export's code is first turned into text and centred, then goes through the same box.
 */
#include "export/export_notice.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/error_text.h"
#include "widgets/window.h"

namespace tavix {
namespace {

constexpr int kLeft = 34, kWidth = 36;
constexpr std::uint8_t kTextAttr = 0x4F;
constexpr int kEsc = 27;

// The 25 characters of "The file was not created." leave 11 spare columns, so it starts at 34 + 11
// / 2 = 39; text wider than the box starts at its left edge.
int Centred(std::string_view text) { return kLeft + std::max(0, kWidth - static_cast<int>(text.size())) / 2; }

}  // namespace

void ExportNotice(Console& con, std::string_view first, int firstCol, std::string_view second, int secondCol,
                  int tone) {
  RectBuffer under;
  con.screen.SaveRect(under, 1, 1, 25, 80, 0, 0);
  WindowSettings box;
  box.top = 12, box.left = kLeft, box.bottom = 15, box.right = kLeft + kWidth - 1;
  box.style = 1, box.foreground = 14, box.background = 4;
  box.explode = -1, box.shadow = -2, box.titleColour = 11;
  box.page = 0, box.directWrite = 0;
  WINDOW(con, box);
  con.screen.Locate(13, firstCol);
  con.screen.PrintHere(first, kTextAttr);
  con.screen.Locate(14, secondCol);
  con.screen.PrintHere(second, kTextAttr);
  if (tone == 0)
    con.machine.Beep();
  else
    con.input.PlaySound(tone);
  int ascii = 0, scan = 0, left = 0, right = 0;
  // Other keys are read and dropped, so typing ahead cannot dismiss the notice.
  do con.input.WaitInput(0, ascii, scan, left, right);
  while (ascii != kEsc);
  con.screen.RestoreRect(under, 1, 1, 25, 80, 0, 0);
}

void ExportFailureNotice(Console& con, int sharedCode) {
  // Cut to the box's 36 columns.
  const std::string reason = ErrorText(sharedCode).substr(0, kWidth);
  constexpr std::string_view kOutcome = "The file was not created.";
  ExportNotice(con, reason, Centred(reason), kOutcome, Centred(kOutcome), 2);
}

}  // namespace tavix
