/*
 * Shows a help picture over the running dialog. The screen is saved twice: s.image stays as the
 * picture to put back, while the second copy gets the help text and is shown. After one wait for
 * input, s.ToScreen() restores the dialog, so nothing may change s.image in between.
 */
#include "filedialog/dialog_help.h"

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "filedialog/dialog_state.h"
#include "filedialog/dwindow.h"
#include "filedialog/pointer_discipline.h"

namespace tavix {
namespace {

constexpr std::array<std::string_view, 20> kHelpTexts = {
    "Files are displayed here.  You may use the",
    "mouse, the  scroll bar  or arrow  keys  to",
    "highlight  the desired  file.  Press Enter",
    "to select  the highlighted  file and exit.",
    "Press TAB  to select  the highlighed  file",
    "and move to the next button,  or Shift+TAB",
    "to move to the previous box. Press the ESC",
    "key to abort and exit.",
    "",
    "  Press TAB to cycle through the boxes.",
    "Directories and",
    "all drives will",
    "appear here.Use",
    "The mouse,  the",
    "scroll bars, or",
    "the  arrow keys",
    "to move the hi-",
    "lite. To select",
    "a DIR or drive,",
    "press Enter.",
};

// Style, explode and shadow are local because DWINDOW takes them by reference and overwrites them.
void BlankInto(ScreenImage& image, const DialogState& s, int top, int left, int bottom, int right) {
  int style = 0, explode = 0, shadow = 0;
  std::string title;
  DWINDOW(image, top, left, bottom, right, style, s.foreground, s.background, explode, shadow, 0, title);
}

}  // namespace

void DialogHelp(DialogState& s) {
  Console& con = s.con;
  ScreenImage help{};
  {
    // The pointer is hidden during both copies, or it would become part of the saved pictures.
    PointerHidden hidden(s.MousePointer());
    con.screen.SaveScreen(s.image, s.page, s.fast);
    con.screen.SaveScreen(help, s.page, s.fast);
  }

  PutImageText(help, "Enter a filespec here or TAB for the next box", 4, 22, s.hot);
  BlankInto(help, s, 11, 10, 18, 51);
  for (int i = 0; i < 10; ++i) PutImageText(help, kHelpTexts[i], 10 + i, 10, s.hot);
  BlankInto(help, s, 11, 58, 18, 70);
  for (int i = 10; i < 20; ++i) PutImageText(help, kHelpTexts[i], i, 57, s.hot);
  // Sixty blanks cover columns 9 to 68, which wipes the dialog's three buttons before the single
  // one is drawn.
  PutImageText(help, std::string(60, ' '), 22, 9, s.normal);
  PutImageText(help, "< OK >", 22, 38, s.normal);
  PutImageText(help, "<", 22, 38, s.hot);
  PutImageText(help, ">", 22, 43, s.hot);

  CopyImageToScreen(con, help, s.mouse, s.pointerShown, s.page, s.fast);
  if (s.mouse != 0) {
    s.MousePointer().Show();
    con.input.MouseSetPos(22, 40);
  }
  PlaceCursor(con, 22, 40);

  int ascii = 0, scan = 0, left = 0, right = 0;
  con.input.WaitInput(s.mouse, ascii, scan, left, right);
  s.ToScreen();
}

}  // namespace tavix
