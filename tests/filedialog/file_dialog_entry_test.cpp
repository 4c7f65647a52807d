/*
 * Runs the whole file dialog on queued keys and mouse taps and checks the returned name, the
 * current directory and the screen. A cancelled run returns an empty string, so scripts that leave
 * the dialog open end with an Esc. Snap takes the picture that Row and Attr read, and must come
 * before the key that closes the dialog. The cursor tells where the focus is: on row 4 for the
 * name, at 10,10 for the files and at 10,58 for the directories.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/case_name.h"
#include "support/dialog_fixture.h"

namespace tavix {
namespace {

using testing::kField;
using testing::kNormal;

class DialogEntryTest : public testing::DialogFixture {};

// Time for the loop's next pass to repaint the field.
constexpr auto kPause = std::chrono::milliseconds(100);

struct StartCase {
  const char* name;
  const char* spec;
  std::uint8_t key;
  const char* shown;
  // One column past the shown text, which starts at column 22.
  int cursorCol;
};

class EditStartTest : public DialogEntryTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(EditStartTest, TheFirstKeyStartsTheEditor) {
  const StartCase& c = GetParam();
  backend.Char(c.key);
  // The first Esc ends the editor; the second closes the dialog where the edited text has not
  // already done so.
  Snap().Char(27).Char(27);
  Run(c.spec);
  const std::string shown = c.shown;
  EXPECT_EQ(Row(4, 22, 21 + static_cast<int>(shown.size()) + 1), shown + " ");
  EXPECT_EQ(cursor.row, 4);
  EXPECT_EQ(cursor.col, c.cursorCol);
}

// A letter is shown as a capital in place of the old text, while Backspace keeps that text less
// its last character: "*.*" becomes "*." and the cursor stands at 22 + 2 = 24.
INSTANTIATE_TEST_SUITE_P(Table, EditStartTest,
                         ::testing::Values(StartCase{"LetterReplacesText", "*.*", 'a', "A", 23},
                                           StartCase{"BackspaceDropsLast", "*.*", 8, "*.", 24},
                                           StartCase{"BackspaceOnEmpty", "", 8, "", 22},
                                           StartCase{"SpaceStartsEmpty", "*.*", ' ', "", 22}),
                         testing::CaseName());

// Inside the editor Esc accepts the name just as Enter does; only outside it does Esc cancel.
TEST_F(DialogEntryTest, ANameEndedWithEscOrEnterIsTheResult) {
  backend.Type("readme.txt").Char(27);
  EXPECT_EQ(Run(), "README.TXT");
  backend.Type("readme.txt").Char(13);
  EXPECT_EQ(Run(), "README.TXT");
}

TEST_F(DialogEntryTest, ANameEndedWithTabIsDroppedAndTheDirectoryRescanned) {
  // The file is made once the dialog is running, so that its name in the box points to a second
  // scan.
  backend.Then([this](Machine&) { dir.Write("new.txt", ""); });
  backend.Type("readme.txt").Char(9);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Row(4, 22, 25), "*.* ");
  EXPECT_EQ(Attr(4, 22), kField);
  EXPECT_EQ(Row(10, 10, 16), "NEW.TXT");
}

TEST_F(DialogEntryTest, ATypedPathWithAPatternIsEnteredAsIfByTab) {
  dir.Write("dos/x.txt", "");
  dir.Write("dos/y.pcb", "");
  const std::string typed = DosDir() + "\\DOS\\*.TXT";
  ASSERT_LE(typed.size(), 47u);
  backend.Type(typed).Char(13).After(kPause);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Cwd(), dir.Path() / "dos");
  EXPECT_EQ(lastScan, "*.TXT");
  EXPECT_EQ(Row(4, 22, 27), "*.TXT ");
  EXPECT_EQ(cursor.col, 27);  // focus on the File Name box
  EXPECT_EQ(Row(10, 10, 21), "X.TXT       ");
  EXPECT_EQ(Row(11, 10, 21), std::string(12, ' '));
  EXPECT_EQ(Row(7, 9, 8 + static_cast<int>(DosDir().size())), DosDir());
}

// Nothing follows the backslash, so the current mask completes the entry as x\*.TXT.
TEST_F(DialogEntryTest, ADirectoryEndedWithBackslashTakesTheMask) {
  dir.Write("x/a.txt", "");
  backend.Type("x\\").Char(9);
  Snap().Char(27);
  EXPECT_EQ(Run("*.TXT"), "");
  EXPECT_EQ(Cwd(), dir.Path() / "x");
  EXPECT_EQ(lastScan, "*.TXT");
  EXPECT_EQ(Row(10, 10, 14), "A.TXT");
}

TEST_F(DialogEntryTest, PlacesThatCannotBeEnteredLeaveTheDirectory) {
  dir.MakeDir("real");
  // REAL exists but NO below it does not, and the dialog must not stop halfway in REAL. The
  // pattern is still taken over, so lastScan is *.TXT in each case.
  for (const char* typed : {"NOWHERE\\*.TXT", "D:\\*.TXT", "D:*.TXT", "C:\\NO\\SUCH\\*.TXT", "REAL\\NO\\*.TXT"}) {
    const std::string before = DosDir();
    backend.Type(typed).Char(13);
    Snap().Char(27);
    EXPECT_EQ(Run("*.*"), "") << typed;
    EXPECT_EQ(Cwd(), dir.Path()) << typed;
    EXPECT_EQ(lastScan, "*.TXT") << typed;
    EXPECT_EQ(Row(7, 9, 8 + static_cast<int>(before.size())), before) << typed;
  }
}

// Tab ends the editor, so the Esc that follows reaches the dialog itself.
TEST_F(DialogEntryTest, EscOutsideTheEditorCancelsWhateverWasTyped) {
  dir.Write("readme.txt", "");
  backend.Type("readme.txt").Char(9).Char(27);
  EXPECT_EQ(Run(), "");
}

// The files are listed by name, so one step down from the first is B.TXT. Where Down is used
// instead of the blank, the first Down only opens the list and the second moves. The four ways out
// differ in what they leave: a result, the name with the focus before or after the list, or the
// old specification.
TEST_F(DialogEntryTest, FilesListResults) {
  dir.Write("b.txt", "");
  dir.Write("a.txt", "");
  dir.Write("c.txt", "");
  // Enter chooses the highlighted name.
  backend.Key(AltKeyFor('F')).Char(' ').Ext(scan::kDown).Char(13);
  EXPECT_EQ(Run(), "B.TXT");
  // Shift+TAB leaves the name in the File Name box with the focus there.
  backend.Key(AltKeyFor('F')).Ext(scan::kDown).Ext(scan::kDown).Ext(15);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Row(4, 22, 27), "B.TXT ");
  EXPECT_TRUE(testing::RowAttrIs(shot, 4, 22, 26, kField));
  EXPECT_EQ(cursor.col, 27);
  // TAB moves on to the Dirs/Drives box without opening it; the field is the list's last picture.
  backend.Key(AltKeyFor('F')).Ext(scan::kDown).Ext(scan::kDown).Char(9);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(std::make_pair(cursor.row, cursor.col), std::make_pair(10, 58));
  EXPECT_EQ(Attr(10, 58), kNormal);
  EXPECT_EQ(Row(4, 22, 27), "B.TXT ");
  // Esc puts the file specification back.
  backend.Key(AltKeyFor('F')).Ext(scan::kDown).Ext(scan::kDown).Char(27);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Row(4, 22, 25), "*.* ");
  EXPECT_EQ(std::make_pair(cursor.row, cursor.col), std::make_pair(10, 10));
}

TEST_F(DialogEntryTest, AClickOpensTheFilesListAndASecondChooses) {
  dir.Write("b.txt", "");
  dir.Write("a.txt", "");
  Tap(11, 12), Tap(11, 12);
  EXPECT_EQ(Run(), "B.TXT");
}

TEST_F(DialogEntryTest, AClickOnTheFilesTrackLeftOfTheThumbIsOnePageUp) {
  for (int i = 1; i <= 45; ++i) dir.Write("g" + std::string(i < 10 ? "0" : "") + std::to_string(i), "");
  // Three Downs highlight G04. A full page up from there would pass the start, so it stops at G01.
  backend.Key(AltKeyFor('F')).Char(' ').Ext(scan::kDown).Ext(scan::kDown).Ext(scan::kDown);
  Tap(20, 12);
  Snap().Char(27).Char(27);
  Run();
  EXPECT_EQ(Row(10, 10, 12), "G01");
  EXPECT_EQ(Attr(10, 10), kField);  // highlighted: the page up went to the first name
  EXPECT_EQ(Row(4, 22, 25), "G01 ");
}

struct OutsideCase {
  const char* name;
  int row, col;
  const char* button;
  int cursorRow, cursorCol;
};

class FilesListOutsideTest : public DialogEntryTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(FilesListOutsideTest, AClickElsewhereMovesTheFocusAndPutsTheTextBack) {
  dir.Write("b.txt", "");
  dir.Write("a.txt", "");
  Tap(11, 12), Tap(GetParam().row, GetParam().col);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(HotButton(), GetParam().button);
  EXPECT_EQ(std::make_pair(cursor.row, cursor.col), std::make_pair(GetParam().cursorRow, GetParam().cursorCol));
  EXPECT_EQ(Row(4, 22, 25), "*.* ");
  EXPECT_EQ(Row(11, 10, 14), "B.TXT");
  EXPECT_EQ(Attr(11, 10), kNormal);
}

// A click in the name box puts the cursor at the end of the text, 22 + 3 = 25, not at the clicked
// column 30. The two boxes leave OK as the highlighted button.
INSTANTIATE_TEST_SUITE_P(Table, FilesListOutsideTest,
                         ::testing::Values(OutsideCase{"NameBox", 4, 30, "OK", 4, 25},
                                           OutsideCase{"DirsBox", 15, 60, "OK", 10, 58},
                                           OutsideCase{"Ok", 22, 20, "OK", 22, 21},
                                           OutsideCase{"Cancel", 22, 40, "CANCEL", 22, 37},
                                           OutsideCase{"Help", 22, 56, "HELP", 22, 57}),
                         testing::CaseName());

TEST_F(DialogEntryTest, AFilesListWithNoMatchEmptiesTheText) {
  dir.Write("a.txt", "");
  backend.Key(AltKeyFor('F')).Char(' ');
  // Opening the empty list has cleared the text, so Enter in the File Name box has nothing to
  // accept: one sound is made and the dialog stays open for the Esc.
  Snap().Key(AltKeyFor('N')).Char(13).Char(27);
  EXPECT_EQ(Run("*.XYZ"), "");
  EXPECT_EQ(Row(4, 22, 70), std::string(49, ' '));
  EXPECT_EQ(backend.Sounds().size(), 1u);  // the empty text is refused
}

struct DirCase {
  const char* name;
  std::vector<KeyWord> keys;
  const char* cwd;  // relative to the test directory, or from C:\ for "/"
};

class DirChoiceTest : public DialogEntryTest, public ::testing::WithParamInterface<DirCase> {};

TEST_P(DirChoiceTest, EntersTheChosenPlace) {
  dir.MakeDir("sub");
  backend.Key(AltKeyFor('D')).Char(' ');
  for (KeyWord k : GetParam().keys) backend.Key(k);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  const std::filesystem::path want = GetParam().cwd[0] == '/' ? dir.Root() : dir.Path() / GetParam().cwd;
  // The ".." case needs the expected path normalised, since it is joined to the test directory as
  // text.
  EXPECT_EQ(Cwd(), want.lexically_normal());
  // The 20 blanks prove that a shorter path wipes out the end of a longer one shown before it.
  EXPECT_EQ(Row(7, 9, 8 + static_cast<int>(DosDir().size()) + 20), DosDir() + std::string(20, ' '));
  EXPECT_EQ(std::make_pair(cursor.row, cursor.col), std::make_pair(4, 25));
}

// The list holds "..", SUB and the drive in this order, so no key, one Down and End reach them.
INSTANTIATE_TEST_SUITE_P(Table, DirChoiceTest,
                         ::testing::Values(DirCase{"Parent", {{13, 28}}, ".."},
                                           DirCase{"Subdirectory", {{0, scan::kDown}, {13, 28}}, "sub"},
                                           DirCase{"DriveCIsTheRoot", {{0, scan::kEnd}, {13, 28}}, "/"}),
                         testing::CaseName());

TEST_F(DialogEntryTest, DirectoriesByMouse) {
  dir.MakeDir("sub");
  Tap(11, 60), Tap(11, 60);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Cwd(), dir.Path() / "sub");
}

TEST_F(DialogEntryTest, ADirectoryRemovedMeanwhileKeepsTheFocusAndTheBoxes) {
  dir.MakeDir("gone");
  backend.Key(AltKeyFor('D')).Char(' ').Ext(scan::kDown);
  // The directory goes after it is highlighted and before Enter, so entering it fails. GONE still
  // standing on row 11 shows that the box was not filled anew.
  backend.Then([this](Machine&) { dos.Remove(dir.Below("gone")); });
  backend.Char(13);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Cwd(), dir.Path());
  EXPECT_EQ(std::make_pair(cursor.row, cursor.col), std::make_pair(10, 58));
  EXPECT_EQ(Row(11, 57, 71), " GONE          ");
  EXPECT_EQ(Attr(11, 58), kNormal);
}

// Esc cancels the choice of a file only; the change into SUB has already been made and is not
// undone.
TEST_F(DialogEntryTest, CancelKeepsThePlaceLastVisited) {
  dir.MakeDir("sub");
  backend.Key(AltKeyFor('D')).Char(' ').Ext(scan::kDown).Char(13).Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Cwd(), dir.Path() / "sub");
}

}  // namespace
}  // namespace tavix
