/*
 * Runs a modal file dialog on the text screen and leaves the chosen name, or an empty string after
 * a cancel, in the caller's file specification. FILEDIALOG saves the screen, composes the box in
 * an image, scans the directory and loops until Accept marks the dialog done, then restores the
 * screen. HandleReading takes one reading through hot keys, clicks, help and focus changes, and
 * then gives it to the focused element. That element may edit the name, open a list or enter a
 * directory, which leads to a new scan. The functions share one DialogState, whose references
 * write straight into the caller's variables.
 */
#include "filedialog/file_dialog.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "console/console.h"
#include "console/path_text.h"
#include "filedialog/dialog_help.h"
#include "filedialog/dialog_state.h"
#include "filedialog/dir_list.h"
#include "filedialog/dwindow.h"
#include "filedialog/file_list.h"
#include "filedialog/list_common.h"
#include "filedialog/pointer_discipline.h"
#include "filedialog/scandir.h"
#include "filedialog/strip.h"

namespace tavix {
namespace {

constexpr int kEditWidth = 47;
constexpr int kFieldCells = 49;  // columns 22 to 70
constexpr CellArea kDirsList{10, 57, 19, 71};
constexpr CellArea kFilesArea{10, 9, 19, 52};

// One reading of the loop: the key and the left-button presses since the last one, and
// whether the wheel turned over a list, which it opens.
struct Reading {
  // An ascii of 0 marks a key known only by its scan code, which is why several tests look at
  // both.
  int ascii = 0;
  int scan = 0;
  int presses = 0;
  bool wheel = false;
};

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Changes only a to z, whatever the locale; accented letters of the code page stay as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string FieldText(const std::string& spec) { return spec.substr(0, kFieldCells); }

// A negative count becomes 0, since the cast to an unsigned size would turn it into a huge length.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// DWINDOW writes back to its style, explode, shadow and title arguments, so it gets copies here
// and the state keeps its values for the next frame.
void Frame(DialogState& s, int top, int left, int bottom, int right, int shadow) {
  int style = s.style, explode = 0;
  std::string title;
  DWINDOW(s.image, top, left, bottom, right, style, s.foreground, s.background, explode, shadow, 0, title);
}

void Compose(DialogState& s) {
  ScreenImage& im = s.image;
  Frame(s, 3, 7, 22, 73, s.shadow);
  const bool doubleSides = s.style == 2 || s.style == 3;
  // The line is 69 cells long, columns 6 to 74, one beyond the frame's 7 and 73 at either end,
  // where its end characters must suit single or double sides.
  std::string separator(1, static_cast<char>(doubleSides ? 199 : 195));
  separator += std::string(67, static_cast<char>(196));
  separator += static_cast<char>(doubleSides ? 182 : 180);
  PutImageText(im, separator, 21, 6, s.normal);

  PutImageText(im, "File Name", 4, 9, s.normal);
  // The hot letters are printed over their labels, so the columns must agree: "File Name" starts
  // at 9, which puts its N at 14.
  PutImageText(im, "N", 4, 14, s.hot);
  PutImageText(im, "Files", 8, 29, s.normal);
  PutImageText(im, "F", 8, 29, s.hot);
  PutImageText(im, "Dirs/Drives", 8, 59, s.normal);
  PutImageText(im, "D", 8, 59, s.hot);

  PutImageText(im, "< OK >", 22, 19, s.normal);
  PutImageText(im, "< CANCEL >", 22, 35, s.normal);
  PutImageText(im, "< HELP >", 22, 55, s.normal);
  PutImageText(im, "<", 22, 19, s.hot);
  PutImageText(im, ">", 22, 24, s.hot);

  Frame(s, 4, 21, 4, 70, 0);
  Frame(s, 10, 9, 19, 52, 0);
  Frame(s, 10, 57, 19, 71, 0);

  PutImageText(im, "\x1B\xB2" + std::string(41, static_cast<char>(176)) + "\x1A", 20, 9, s.normal);
  PutImageText(im, "\x18", 10, 72, s.normal);
  PutImageText(im, "\xB2", 11, 72, s.normal);
  for (int r = 12; r <= 18; ++r) PutImageText(im, "\xB0", r, 72, s.normal);
  PutImageText(im, "\x19", 19, 72, s.normal);

  PutImageText(im, FieldText(s.spec), 4, 22, s.field);
}

void PaintButtons(DialogState& s) {
  Screen& screen = s.con.screen;
  screen.PrintAt("< OK >", 22, 19, s.normal, s.page, s.fast);
  screen.PrintAt("< CANCEL >", 22, 35, s.normal, s.page, s.fast);
  screen.PrintAt("< HELP >", 22, 55, s.normal, s.page, s.fast);
  // With the focus on the name or a list, OK keeps the bright brackets, as Enter accepts there
  // too. The columns match those tested in HandleClick.
  const int left = s.focus == kCancelButton ? 35 : (s.focus == kHelpButton ? 55 : 19);
  const int right = s.focus == kCancelButton ? 44 : (s.focus == kHelpButton ? 62 : 24);
  screen.PrintAt("<", 22, left, s.hot, s.page, s.fast);
  screen.PrintAt(">", 22, right, s.hot, s.page, s.fast);
}

void SetFocus(DialogState& s, int focus) {
  if (focus == s.focus) return;
  s.focus = focus;
  PaintButtons(s);
}

void Scan(DialogState& s) {
  SCANDIR(s);
  SetFocus(s, kNameBox);
  // Row 7 belongs to no element, so after a scan the pointer no longer rests on a list, where
  // another click or wheel turn would open it.
  if (s.mouse != 0) s.con.input.MouseSetPos(7, 40);
}

// The way out of the dialog for both results. An empty name or one with a wildcard only sounds and
// leaves the dialog open; a cancel skips that test and empties the specification.
void Accept(DialogState& s) {
  STRIP(s.spec);
  if (s.cancel) {
    s.spec.clear();
    s.done = true;
  } else if (s.spec.empty() || HasWildcard(s.spec)) {
    s.con.input.PlaySound(1);
  } else {
    s.done = true;
  }
}

void Cancel(DialogState& s) {
  s.cancel = true;
  Accept(s);
}

// Needed ahead of its definition because the calls form a circle: HandleReading opens the files
// list through ElementTurn, and FilesBoxTurn passes TAB back to HandleReading.
void HandleReading(DialogState& s, Reading r, int fromStep);

// A typed place and pattern: the drive and directory are entered, a wildcard name becomes
// the file specification and the mask.
void ApplyPlace(DialogState& s, const std::string& text) {
  std::string drive, dir, name;
  int driveFlag = 0, dirLength = 0, nameLength = 0;
  SplitPath(text, drive, driveFlag, dir, dirLength, name, nameLength);
  std::string previous(1, ' ');
  // Asked before the drive changes, so that a failed directory change can return to it.
  s.con.drives.GetDrive(previous);
  if (driveFlag != 0) s.con.drives.SetDrive(drive);
  if (dirLength > 0) {
    // With its drive, so a drive that could not be selected is not taken for the current one.
    int error = 0;
    s.con.drives.ChangeDir(driveFlag != 0 ? drive + ":" + dir : dir, error);
    if (error != 0) s.con.drives.SetDrive(previous);
  }
  // A name without a wildcard leaves the specification and mask as they were; the scan follows in
  // either case.
  if (!name.empty() && HasWildcard(name)) s.spec = s.mask = name;
  Scan(s);
}

void NameBoxTurn(DialogState& s, const Reading& r) {
  Console& con = s.con;
  const std::string shown = FieldText(s.spec);
  con.screen.PrintAt(shown, 4, 22, s.field, s.page, s.fast);
  // Overwrites the rest of the 49 cells, or the tail of a longer earlier text would stay visible.
  con.screen.PrintAt(Blanks(kFieldCells - static_cast<int>(shown.size())), 4, 22 + static_cast<int>(shown.size()),
                     s.normal, s.page, s.fast);
  // Readings without a character, and TAB, only refresh the field. Enter and Esc do not come this
  // far, as HandleReading deals with them first.
  if (r.ascii == 0 || r.ascii == 9) return;

  // Backspace edits the present specification without its last character; another character starts
  // a new text in its place.
  std::string start = r.ascii == 8 ? s.spec.substr(0, s.spec.empty() ? 0 : s.spec.size() - 1)
                                   : std::string(1, static_cast<char>(r.ascii));
  STRIP(start);
  con.screen.Locate(4, 22);
  std::string text = Upper(start);
  text.resize(kEditWidth, ' ');
  con.editor.EditOptions({.fill = " ", .exitOnOther = true, .fast = s.fast != 0});
  int length = static_cast<int>(std::min<std::size_t>(start.size(), kEditWidth));
  // Editing goes on behind the starting text: a "REPORT.TXT" shortened by backspace has 9
  // characters, so the column is 10.
  con.editor.EditStart({.column = length + 1});
  con.editor.EditKeys({.capitals = true, .tabExits = true});
  con.input.SetLockKeys(0, 0, 0, 0);  // every lock off: insert, caps, num and scroll
  int exitKey = 0;
  constexpr int kMayStayShort = 0;
  con.editor.EditLine(text, length, charclass::kPrintable, kMayStayShort, s.normal, exitKey);

  STRIP(text);
  text = Upper(text);
  // A text ending in a backslash names a directory, so the mask completes it: "ART\" with mask
  // "*.TXT" becomes "ART\*.TXT", whose wildcard then sends it to ApplyPlace as TAB would.
  if (!text.empty() && text.back() == '\\') text += s.mask;
  if (HasWildcard(text)) exitKey = 9;
  if (exitKey == 9) {
    ApplyPlace(s, text);
  } else {
    // The mask follows the typed name, even when Accept refuses it and the dialog stays open.
    s.spec = s.mask = text;
    Accept(s);
  }
}

void FilesBoxTurn(DialogState& s) {
  s.FromScreen();
  const std::string remembered = s.spec;
  // Done before the list runs, because FILELIST receives the specification by reference and may
  // change it.
  if (s.spec.find('*') == std::string::npos) s.mask = s.spec;
  int result = 0;
  FILELIST(s.con, s.spec, 0, result, s.mouse, s.page, s.fast, s.field, s.colour, s.pointerShown);
  int focus = s.focus;
  switch (result) {
    case 0: break;
    case 1: Accept(s); return;
    case 2: s.spec = remembered; break;
    // TAB goes in at step 4 and Shift+TAB at step 5, so hot keys and clicks are not judged again.
    // Neither reading carries a press or a space, so the list is not opened anew.
    case 3: HandleReading(s, {0, 15, 0}, 5); return;
    case 4: HandleReading(s, {9, 15, 0}, 4); return;
    default:
      // Codes 5 to 9 index the elements in focus order with the files box itself left out; 6
      // therefore means the directories here, but the files box in DirsBoxTurn.
      focus = std::array{kNameBox, kDirsBox, kOkButton, kCancelButton, kHelpButton}[result - 5];
      s.spec = s.mask = remembered;
      break;
  }
  const std::string shown = FieldText(s.spec);
  PutImageText(s.image, shown + Blanks(kFieldCells - static_cast<int>(shown.size())), 4, 22, s.normal);
  s.ToScreen();
  // After the picture is back, so the button row shows the new focus.
  SetFocus(s, focus);
}

// Enters the directory or drive chosen in the list; true when that worked.
bool EnterChoice(DialogState& s, const std::string& name) {
  DriveServices& drives = s.con.drives;
  std::string previous(1, ' ');
  drives.GetDrive(previous);
  int error = 0;
  // Needs a name that is not empty. In a drive entry the letter is the third character: "[-D-]"
  // gives "D" and the path "D:\".
  if (name[0] == '[') {
    const std::string letter = name.size() > 2 ? name.substr(2, 1) : std::string();
    drives.SetDrive(letter);
    drives.ChangeDir(letter + ":\\", error);
  } else if (name == "..") {
    drives.ChangeDir("..", error);
  } else {
    std::string path = s.dir + "\\" + name;
    // The directory is kept without its leading backslash: "ART" and "OLD" give "ART\OLD", which
    // gets one here. In the root the joined path is "\OLD" and has it already.
    if (path[0] != '\\') path = "\\" + path;
    drives.ChangeDir(path, error);
  }
  if (error != 0) drives.SetDrive(previous);
  return error == 0;
}

void DirsBoxTurn(DialogState& s, Reading r) {
  s.FromScreen();
  std::string name;
  int result = 0;
  DIRLIST(s.con, s.mouse, name, s.dirs, s.dirCount, result, r.ascii, r.scan, kDirsList.top, kDirsList.left,
          kDirsList.bottom, s.normal, s.normal, s.field, s.page, s.fast, s.pointerShown);
  s.ToScreen();
  STRIP(name);
  if (!name.empty()) {
    // A successful change scans and moves the focus to the name box; a failed one leaves the lists
    // and the focus alone.
    if (EnterChoice(s, name)) Scan(s);
  } else if (result >= 5 && result <= 9) {
    SetFocus(s, std::array{kNameBox, kFilesBox, kOkButton, kCancelButton, kHelpButton}[result - 5]);
  }
}

// Returns true when the click ended the pass.
bool HandleClick(DialogState& s, Reading& r) {
  int row = 0, col = 0;
  s.con.input.MousePos(row, col);
  if (row == 4 && col >= 21 && col <= 70) {
    SetFocus(s, kNameBox);
  } else if (kFilesArea.Contains(row, col)) {
    SetFocus(s, kFilesBox);
  } else if (row >= 10 && row <= 19 && col >= 57 && col <= 71) {
    SetFocus(s, kDirsBox);
    // The click is turned into a space, which opens the list in ElementTurn. The files box needs
    // no such change, as its press is kept and opens it there.
    r.ascii = 32;
    r.presses = 0;
  } else if (row == 22 && col >= 19 && col <= 24) {
    // The first click on a button only focuses it, the next one carries it out. Help does this by
    // setting the scan code that step 3 looks for.
    if (s.focus != kOkButton) {
      SetFocus(s, kOkButton);
    } else {
      Accept(s);
      return true;
    }
  } else if (row == 22 && col >= 35 && col <= 44) {
    if (s.focus != kCancelButton) {
      SetFocus(s, kCancelButton);
    } else {
      Cancel(s);
      return true;
    }
  } else if (row == 22 && col >= 55 && col <= 62) {
    if (s.focus != kHelpButton)
      SetFocus(s, kHelpButton);
    else
      r.scan = 59;
  }
  return false;
}

void ElementTurn(DialogState& s, const Reading& r) {
  // Indexed by focus, so entry 0 is a filler. The name box entry is not used either, as
  // HandleReading places that cursor behind the text. The button columns point at the first
  // letter: "< OK >" at 19 has its O at 21.
  static constexpr std::array<std::array<int, 2>, 7> kCursor = {
      {{0, 0}, {4, 0}, {10, 10}, {10, 58}, {22, 21}, {22, 37}, {22, 57}}};
  if (s.focus != kNameBox) PlaceCursor(s.con, kCursor[s.focus][0], kCursor[s.focus][1]);
  // A press still counted here opens a focused list even when it landed outside every element.
  const bool opens = r.ascii == 32 || r.scan == 80 || r.presses > 0 || r.wheel;
  switch (s.focus) {
    case kNameBox: NameBoxTurn(s, r); break;
    case kFilesBox:
      if (opens) FilesBoxTurn(s);
      break;
    case kDirsBox:
      if (opens) DirsBoxTurn(s, r);
      break;
    default: break;
  }
}

// One pass of the loop from the given step on (1: hot keys, 2: clicks, 3: help, 4: TAB,
// 5: Shift+TAB); the lists hand TAB and Shift+TAB back through the later steps.
void HandleReading(DialogState& s, Reading r, int fromStep) {
  if (fromStep <= 1 && r.ascii == 0) {
    // With ascii 0 these scan codes are Alt+N, Alt+F and Alt+D, the letters that Compose
    // highlights.
    if (r.scan == 49) SetFocus(s, kNameBox);
    if (r.scan == 33) SetFocus(s, kFilesBox);
    if (r.scan == 32) SetFocus(s, kDirsBox);
  }
  if (fromStep <= 2 && r.presses > 0 && HandleClick(s, r)) return;
  if (fromStep <= 3 && r.scan == 59) {
    DialogHelp(s);
    r.ascii = 0;
  }
  // The focus wraps: 6 % 6 + 1 is 1. The ascii stays 9, so the Shift+TAB test below, which wants
  // 0, cannot undo the step.
  if (fromStep <= 4 && r.ascii == 9) SetFocus(s, s.focus % 6 + 1);
  if (r.ascii == 0 && r.scan == 15) SetFocus(s, s.focus == kNameBox ? kHelpButton : s.focus - 1);
  if (s.focus == kNameBox) PlaceCursor(s.con, 4, 22 + static_cast<int>(s.spec.size()));
  if (r.ascii == 27) {
    Cancel(s);
    return;
  }
  if (r.ascii == 13) {
    // Relies on the order of the Focus values: the name, both lists and OK come before Cancel, and
    // Enter accepts from those four.
    if (s.focus <= kOkButton)
      Accept(s);
    else if (s.focus == kCancelButton)
      Cancel(s);
    else
      DialogHelp(s);
    return;
  }
  ElementTurn(s, r);
}

// The wheel over a list gives it the focus and opens it, which then takes the notches; turned
// anywhere else it does nothing.
void WheelOverList(DialogState& s, Reading& r) {
  int notches = 0;
  s.con.input.MouseWheelWaiting(notches);
  if (notches == 0) return;
  int row = 0, col = 0;
  s.con.input.MousePos(row, col);
  // A key or a click read with it wins, as in the view.
  const bool other = r.ascii != 0 || r.scan != 0 || r.presses != 0;
  if (!other && kFilesArea.Contains(row, col)) {
    SetFocus(s, kFilesBox);
  } else if (!other && kDirsList.Contains(row, col)) {
    SetFocus(s, kDirsBox);
  } else {
    // Takes the notches away, so they are not still waiting when a list opens later. On the paths
    // above they are left for the list to collect.
    s.con.input.MouseWheel(notches);
    return;
  }
  r.wheel = true;
}

void EventLoop(DialogState& s) {
  while (!s.done) {
    Reading r;
    int right = 0;
    s.con.input.PollInput(s.mouse, r.ascii, r.scan, r.presses, right);
    if (s.mouse != 0) WheelOverList(s, r);
    HandleReading(s, r, 1);
  }
}

}  // namespace

void FILEDIALOG(Console& con, int mouseFlag, std::string& fileSpec, std::uint8_t normalAttr, std::uint8_t hotAttr,
                std::uint8_t& fieldAttr, int frameStyle, int shadow, int page, int fast, int colourFlag,
                std::string& lastScanSpec, bool& pointerShown) {
  // The values are matched to the members of DialogState by position, so both orders must change
  // together.
  DialogState s{con,    mouseFlag, fileSpec, normalAttr, hotAttr,      fieldAttr,   frameStyle,
                shadow, page,      fast,     colourFlag, lastScanSpec, pointerShown};
  s.mask = fileSpec;
  con.screen.Locate(1, 1);
  con.screen.HideCursor();
  {
    // The pointer is hidden just for the two captures: one is put back at the end, the other is
    // the picture the dialog is drawn into.
    PointerHidden hidden(s.MousePointer());
    con.screen.SaveScreen(s.saved, page, fast);
    con.screen.SaveScreen(s.image, page, fast);
  }
  SplitAttr(s.foreground, s.background, normalAttr);
  // Compose tests the style itself for double sides, so it is brought into range before the first
  // frame.
  if (s.style < 1 || s.style > 4) s.style = 1;

  Compose(s);
  Scan(s);
  EventLoop(s);

  s.MousePointer().Hide();
  con.screen.RestoreScreen(s.saved, page, fast);
}

}  // namespace tavix
