/*
 * Checks the console line editor from the outside: keys are scripted in a fake backend, the edit
 * runs on a simulated machine, and the screen, cursor, text, length and exit key are compared
 * afterwards. A test queues its keys and any mid-edit checks first, then calls Edit, which
 * consumes that script until something ends the edit. The fixture holds the backend, machine and
 * console that the tests share with the editor. The larger part is a table in which a row gives a
 * starting field, the keys and the expected state at the end.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/console.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/case_name.h"
#include "support/null_dos.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

using testing::RowAttrIs;
using testing::RowText;

constexpr int kRow = 5, kCol = 10;
constexpr KeyWord kEnter{13, scan::kEnter};
// Character 0 marks a key that is known by its scan code alone. When such a key ends the edit, the
// exit value is the negated scan code, as -72 for Up.
constexpr KeyWord kLeft{0, scan::kLeft}, kRight{0, scan::kRight}, kHome{0, scan::kHome};
constexpr KeyWord kEnd{0, scan::kEnd}, kCtrlLeft{0, scan::kCtrlLeft};
constexpr KeyWord kCtrlRight{0, scan::kCtrlRight}, kDel{0, scan::kDel}, kIns{0, scan::kIns};
// Shift-Tab shares the scan code of Tab and differs by its character 0, so it comes back as -15
// where plain Tab, Ch(9), gives 9.
constexpr KeyWord kCtrlEnd{0, scan::kCtrlEnd}, kUp{0, scan::kUp}, kShiftTab{0, scan::kTab};
constexpr KeyWord kF1{0, scan::kF1};

// The letter must be a capital: 'A' gives code 1 and 'V' gives 22, while a small 'a' would give
// 33, a printable character.
KeyWord Ctrl(char letter) { return KeyForChar(static_cast<std::uint8_t>(letter - 'A' + 1)); }
// The unsigned parameter lets codes above 127, such as 0x82, pass without turning negative.
KeyWord Ch(std::uint8_t c) { return KeyForChar(c); }

// GoogleTest builds a new fixture for each test, so editor settings made in one test do not reach
// the next. Within a test they stay in force from one Edit to the following one.
class LineEditorTest : public ::testing::Test {
 protected:
  // This assigns the whole flag word, so other keyboard flags are cleared along with insert.
  void SetInsert(bool on) { machine.Keys().flags = on ? kbflag::kInsert : 0; }
  // Edits `text` at row 5, column 10 (unless the cursor was placed elsewhere).
  void Edit(std::string& text, int& length, int classes = 0x37, int mustFill = 0, std::uint8_t attr = 0x1E) {
    // The exit value goes to the fixture's field, where the test reads it after the call.
    con.editor.EditLine(text, length, classes, mustFill, attr, exitKey);
  }
  // Both helpers read the machine at the moment of the call, so they work inside a queued check
  // during the edit as well as after it.
  std::pair<int, int> CursorAt() const { return {machine.GetCursor().row, machine.GetCursor().col}; }
  std::pair<int, int> Shape() const { return {machine.GetCursor().startLine, machine.GetCursor().endLine}; }

  // The declaration order matters: the machine is built from the backend and dos, and the console
  // from the machine, so each must exist before the next.
  tavix::testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  // No test here expects 99, so an edit that failed to set the exit value would show up wherever
  // that value is checked.
  int exitKey = 99;
};

TEST_F(LineEditorTest, DrawsTheFieldAndKeepsTheCursorAndShapeInStep) {
  // The two z cells sit at columns 9 and 16, just outside the six-cell field at 10 to 15, so
  // drawing one cell too far on either side would be noticed.
  con.screen.PrintAt("z", kRow, kCol - 1, 0x07, 0, 0);
  con.screen.PrintAt("z", kRow, kCol + 6, 0x07, 0, 0);
  con.screen.Locate(kRow, kCol);
  con.screen.CursorShape(6, 7);
  // The size of the text is the field width, here 6, while the length counts the content, here 2.
  // The four cells after the content are drawn with the fill character.
  std::string text = "AB    ";
  int length = 2;
  // Queued ahead of the first key, this check sees the field as drawn before anything has been
  // typed.
  backend.Then([&](Machine& m) {
    EXPECT_EQ(RowText(m.Video(), kRow, kCol - 1, kCol + 6), "zAB____z");
    EXPECT_TRUE(RowAttrIs(m.Video(), kRow, kCol, kCol + 5, 0x1E));
    EXPECT_EQ(m.Video().Attr(kRow, kCol - 1), 0x07);
    EXPECT_EQ(m.Video().Attr(kRow, kCol + 6), 0x07);
    EXPECT_EQ(CursorAt(), std::make_pair(kRow, kCol));  // start column 0: the first cell
    EXPECT_EQ(Shape(), std::make_pair(4, 7));           // overwrite
  });
  // End moves to offset 2, the content length, and the typed c lands there, so the length becomes
  // 3 and the cursor stands at column 13.
  backend.Key(kEnd).Type("c").Then([&](Machine& m) {
    EXPECT_EQ(RowText(m.Video(), kRow, kCol, kCol + 5), "ABc___");
    EXPECT_TRUE(RowAttrIs(m.Video(), kRow, kCol, kCol + 5, 0x1E));
    EXPECT_EQ(CursorAt(), std::make_pair(kRow, kCol + 3));
  });
  // Insert mode shows in the cursor: its start line goes from 4 to 0 while the end line stays at
  // 7.
  backend.Key(kIns).Then([&](Machine&) { EXPECT_EQ(Shape(), std::make_pair(0, 7)); });
  backend.Key(Ch(8)).Then([&](Machine& m) {
    EXPECT_EQ(RowText(m.Video(), kRow, kCol, kCol + 5), "AB____");  // the deleted cell refilled
    EXPECT_EQ(CursorAt(), std::make_pair(kRow, kCol + 2));
  });
  backend.Key(kEnter);
  Edit(text, length);
  EXPECT_EQ(exitKey, 13);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(Shape(), std::make_pair(6, 7));  // the caller's shape again
  EXPECT_EQ(CursorAt(), std::make_pair(kRow, kCol + 2));
  // Done confirms that the whole script was used up; a check that never ran would otherwise go
  // unnoticed.
  EXPECT_TRUE(backend.Done());
}

TEST_F(LineEditorTest, MonochromeShapesUseItsScanLines) {
  // The mode has to be set before Edit, because the shapes depend on it: overwrite is 10 to 13
  // here instead of 4 to 7, and insert is 0 to 13 instead of 0 to 7.
  machine.videoMode = 7;
  con.screen.Locate(kRow, kCol);
  con.screen.CursorShape(0x20, 0);  // hidden before the edit
  std::string text = "    ";
  int length = 0;
  backend.Then([&](Machine&) { EXPECT_EQ(Shape(), std::make_pair(10, 13)); });
  backend.Key(Ctrl('V')).Then([&](Machine& m) {
    EXPECT_EQ(Shape(), std::make_pair(0, 13));
    EXPECT_EQ(m.Keys().flags & kbflag::kInsert, kbflag::kInsert);  // Ctrl-V sets the keyboard's bit
  });
  backend.Key(kEnter);
  Edit(text, length);
  // The edit shows its own cursor, yet the hidden shape set beforehand comes back at the end.
  EXPECT_EQ(Shape(), std::make_pair(0x20, 0));
}

TEST_F(LineEditorTest, CursorPastTheLastColumnStaysOnIt) {
  // Five cells from column 76 end exactly at column 80. After four characters the cursor is at 80
  // by plain counting; after the fifth it would be 81 and is held at 80.
  con.screen.Locate(3, 76);
  std::string text = "     ";
  int length = 0;
  backend.Type("abcd").Then([&](Machine&) { EXPECT_EQ(CursorAt(), std::make_pair(3, 80)); });
  backend.Type("e").Then([&](Machine& m) {
    EXPECT_EQ(CursorAt(), std::make_pair(3, 80));
    EXPECT_EQ(RowText(m.Video(), 3, 76, 80), "abcde");
  });
  backend.Key(kEnter);
  Edit(text, length);
  EXPECT_EQ(text, "abcde");
  EXPECT_EQ(CursorAt(), std::make_pair(3, 80));
}

// A text of size zero means a field of width zero. The edit then ends with exit value 0, and both
// the screen and the cursor, shape included, stay as they were.
TEST_F(LineEditorTest, EmptyFieldEndsAtOnceWithoutDrawingOrReading) {
  con.screen.Locate(kRow, kCol);
  con.screen.CursorShape(6, 7);
  const VideoPage before = machine.Video();
  const Cursor cursorBefore = machine.GetCursor();
  std::string text;
  int length = 0;
  // The Enter is queued just to show that it is not read.
  backend.Key(kEnter);
  Edit(text, length);
  EXPECT_EQ(exitKey, 0);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(machine.Video() == before);
  EXPECT_TRUE(machine.GetCursor() == cursorBefore);
  EXPECT_FALSE(backend.Done());  // the key is still waiting
}

TEST_F(LineEditorTest, SettingsHoldFromCallToCall) {
  // The file dialog's settings, then the export prompt changing only the options.
  con.editor.EditOptions(" ", 1, 0, 0, 0);
  // Start column 3 is offset 2, right after AB, so the typed c extends the content. EditKeys turns
  // on capitals, which stores it as C.
  con.editor.EditStart(3, 0);
  con.editor.EditKeys(1, 1);
  std::string text = "AB    ";
  int length = 2;
  con.screen.Locate(kRow, kCol);
  backend.Type("c").Key(kUp);
  Edit(text, length, 7);
  EXPECT_EQ(text.substr(0, 3), "ABC");
  EXPECT_EQ(exitKey, -72);
  // With a space as fill, the unused cells look blank instead of showing underscores.
  EXPECT_EQ(RowText(machine.Video(), kRow, kCol, kCol + 5), "ABC   ");

  con.editor.EditOptions("", 0, 0, 0, 0);  // an empty fill keeps the space
  con.screen.Locate(kRow + 1, kCol);
  // The small letters show that capitals apply to typed characters and not to text already in the
  // field: xy stays, while d becomes D.
  text = "xy    ";
  length = 2;
  backend.Type("d").Key(kUp).Key(Ch(9));  // Up is refused now; Tab still ends
  Edit(text, length, 7);
  EXPECT_EQ(text.substr(0, 3), "xyD");  // capitals, start column 3
  EXPECT_EQ(exitKey, 9);
  EXPECT_EQ(RowText(machine.Video(), kRow + 1, kCol, kCol + 5), "xyD   ");

  // A non-empty fill replaces the one kept so far, and with length 0 it covers all four cells.
  con.editor.EditOptions("\xB0", 0, 0, 0, 0);
  con.screen.Locate(kRow + 2, kCol);
  text = std::string(4, ' ');
  length = 0;
  backend.Key(kEnter);
  Edit(text, length, 7);
  EXPECT_EQ(RowText(machine.Video(), kRow + 2, kCol, kCol + 3), "\xB0\xB0\xB0\xB0");
}

TEST_F(LineEditorTest, RefusalsAreSilentWithBeepsOff) {
  con.screen.Locate(kRow, kCol);
  std::string text = "AB";
  int length = 2;
  // With two characters in a field of width 2, start column 3 puts the cursor behind the last
  // cell, where there is no room to type.
  con.editor.EditStart(3, 0);
  // Apart from Home and the final Enter, these keys are refused: x meets a full field, the space
  // is outside classes 7, Backspace is at the start, Ctrl-Y lacks its Ctrl-Q, and Up and Tab are
  // not set to end the edit.
  backend.Type("x").Key(kHome).Type(" ").Key(Ch(8)).Key(Ctrl('Y')).Key(kUp).Key(Ch(9)).Key(kEnter);
  Edit(text, length, 7, 0);
  EXPECT_EQ(backend.Bells(), 0);
  EXPECT_EQ(exitKey, 13);
}

using Step = std::variant<const char*, KeyWord>;

// A row names just the settings it changes and leaves the others at these defaults. The default
// for classes equals the one in Edit.
struct Settings {
  bool exitOnOther = false;
  bool tabExits = false;
  bool exitWhenFull = false;
  bool capitals = false;
  int classes = 0x37;
  int mustFill = 0;
};

struct KeyCase {
  const char* name;
  const char* field;  // the whole text: its size is the width
  int length;
  // Counted from 1, so 2 means offset 1. Both 0 and 1 give offset 0, and a column past the content
  // is held at its length: 6 with length 2 starts at offset 2.
  int start;  // start column
  bool insert;
  // A string step is typed character by character, while a KeyWord step is a single key.
  std::vector<Step> keys;
  Settings set;
  const char* text;  // the whole text afterwards
  int newLength;
  int offset;  // cursor offset at the end
  // A positive value is the character code of the ending key, a negative one its scan code
  // negated, and 0 means that the edit ended because the field was full.
  int exit;
  int bells;  // with both beep settings on
};

class LineEditorKeyTest : public LineEditorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LineEditorKeyTest, EditsAsTheKeysSay) {
  const KeyCase& c = GetParam();
  const Settings& s = c.set;
  // The two ones turn on both beep settings, so that refused keys can be counted through the
  // bells.
  con.editor.EditOptions("_", s.exitOnOther, 1, 1, 0);
  con.editor.EditStart(c.start, s.exitWhenFull);
  con.editor.EditKeys(s.capitals, s.tabExits);
  SetInsert(c.insert);
  for (const Step& step : c.keys) {
    // get_if yields null when the step holds a KeyWord, which sends it to the other branch.
    if (auto* typed = std::get_if<const char*>(&step))
      backend.Type(*typed);
    else
      backend.Key(std::get<KeyWord>(step));
  }
  // The field begins wherever the cursor stands when Edit is called, so this must come first.
  con.screen.Locate(kRow, kCol);
  std::string text = c.field;
  int length = c.length;
  Edit(text, length, s.classes, s.mustFill);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(length, c.newLength);
  // The widest field in the table has 8 cells and ends far from column 80, so the cursor column
  // minus the start is the true offset.
  EXPECT_EQ(machine.GetCursor().col - kCol, c.offset);
  EXPECT_EQ(exitKey, c.exit);
  // The count separates refused keys from ignored ones. Typing at the end of a full field rings
  // once, whereas inserting into a full field, or typing with classes 0, changes nothing and stays
  // silent.
  EXPECT_EQ(backend.Bells(), c.bells);
  EXPECT_TRUE(backend.Done());
}

// Each of these two flips a single setting, which shows which one lets a key end the edit:
// Shift-Tab ends it under either, Up just under kOther.
const Settings kOther{.exitOnOther = true};
const Settings kTabs{.tabExits = true};

// Some rows depend on several rules at once. In MustFillRefusesEnding, Enter, Esc and Up each ring
// while the field has gaps, then cd fills it and Enter ends the edit, which makes 3 bells. In
// CtrlQThenOtherKey, the x after Ctrl-Q is typed as usual and Left moves as usual, so the prefix
// is dropped silently. The last two rows end with 0 although their key changed nothing, because
// the field was already full.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, LineEditorKeyTest,
    ::testing::Values(
        // Cursor moves
        KeyCase{"Left", "ABC ", 3, 3, false, {kLeft, kEnter}, {}, "ABC ", 3, 1, 13, 0},
        KeyCase{"CtrlS", "ABC ", 3, 3, false, {Ctrl('S'), kEnter}, {}, "ABC ", 3, 1, 13, 0},
        KeyCase{"LeftAtStart", "ABC ", 3, 0, false, {kLeft, kEnter}, {}, "ABC ", 3, 0, 13, 0},
        KeyCase{"RightStopsAtLength", "AB   ", 2, 2, false, {kRight, kRight, kEnter}, {}, "AB   ", 2, 2, 13, 0},
        KeyCase{"CtrlD", "AB   ", 2, 1, false, {Ctrl('D'), kEnter}, {}, "AB   ", 2, 1, 13, 0},
        KeyCase{"Home", "ABC ", 3, 3, false, {kHome, kEnter}, {}, "ABC ", 3, 0, 13, 0},
        KeyCase{"CtrlQS", "ABC ", 3, 3, false, {Ctrl('Q'), Ctrl('S'), kEnter}, {}, "ABC ", 3, 0, 13, 0},
        KeyCase{"End", "ABC ", 3, 1, false, {kEnd, kEnter}, {}, "ABC ", 3, 3, 13, 0},
        KeyCase{"CtrlQD", "ABC ", 3, 1, false, {Ctrl('Q'), Ctrl('D'), kEnter}, {}, "ABC ", 3, 3, 13, 0},
        KeyCase{"StartBeyondContent", "AB    ", 2, 6, false, {kEnter}, {}, "AB    ", 2, 2, 13, 0},
        // Word moves in A B space space C D
        KeyCase{"CtrlRightToWord", "AB  CD  ", 6, 1, false, {kCtrlRight, kEnter}, {}, "AB  CD  ", 6, 4, 13, 0},
        KeyCase{"CtrlRightToEnd", "AB  CD  ", 6, 5, false, {kCtrlRight, kEnter}, {}, "AB  CD  ", 6, 6, 13, 0},
        KeyCase{"CtrlF", "AB  CD  ", 6, 1, false, {Ctrl('F'), kEnter}, {}, "AB  CD  ", 6, 4, 13, 0},
        KeyCase{"CtrlLeftToStart", "AB  CD  ", 6, 5, false, {kCtrlLeft, kEnter}, {}, "AB  CD  ", 6, 0, 13, 0},
        KeyCase{"CtrlLeftToWord", "AB  CD  ", 6, 7, false, {kCtrlLeft, kEnter}, {}, "AB  CD  ", 6, 4, 13, 0},
        KeyCase{"CtrlA", "AB  CD  ", 6, 6, false, {Ctrl('A'), kEnter}, {}, "AB  CD  ", 6, 4, 13, 0},
        // Deleting
        KeyCase{"Del", "ABCD ", 4, 2, false, {kDel, kEnter}, {}, "ACD  ", 3, 1, 13, 0},
        KeyCase{"CtrlG", "ABCD ", 4, 2, false, {Ctrl('G'), kEnter}, {}, "ACD  ", 3, 1, 13, 0},
        KeyCase{"DelAtEnd", "ABCD ", 4, 5, false, {kDel, kEnter}, {}, "ABCD ", 4, 4, 13, 0},
        KeyCase{"Backspace", "ABCD", 4, 3, false, {Ch(8), kEnter}, {}, "ACD ", 3, 1, 13, 0},
        KeyCase{"CtrlBackspace", "ABCD", 4, 3, false, {Ch(127), kEnter}, {}, "ACD ", 3, 1, 13, 0},
        KeyCase{"BackspaceAtStart", "ABCD", 4, 1, false, {Ch(8), kEnter}, {}, "ABCD", 4, 0, 13, 1},
        KeyCase{"CtrlEnd", "ABCD ", 4, 2, false, {kCtrlEnd, kEnter}, {}, "A    ", 1, 1, 13, 0},
        KeyCase{"CtrlQY", "ABCD ", 4, 2, false, {Ctrl('Q'), Ctrl('Y'), kEnter}, {}, "A    ", 1, 1, 13, 0},
        KeyCase{"CtrlYAlone", "ABCD ", 4, 2, false, {Ctrl('Y'), kEnter}, {}, "ABCD ", 4, 1, 13, 1},
        KeyCase{"CtrlQThenOtherKey",
                "AB  ",
                2,
                3,
                false,
                {Ctrl('Q'), "x", Ctrl('Q'), kLeft, kEnter},
                {},
                "ABx ",
                3,
                2,
                13,
                0},
        // Ending keys
        KeyCase{"Esc", "AB  ", 2, 0, false, {"x", Ch(27)}, {}, "xB  ", 2, 1, 27, 0},
        KeyCase{"TabRefused", "AB  ", 2, 0, false, {Ch(9), kEnter}, {}, "AB  ", 2, 0, 13, 1},
        KeyCase{"TabExits", "AB  ", 2, 0, false, {Ch(9)}, kTabs, "AB  ", 2, 0, 9, 0},
        KeyCase{"ShiftTabExits", "AB  ", 2, 0, false, {kShiftTab}, kTabs, "AB  ", 2, 0, -15, 0},
        KeyCase{"ShiftTabRefused", "AB  ", 2, 0, false, {kShiftTab, kEnter}, {}, "AB  ", 2, 0, 13, 1},
        KeyCase{"ShiftTabAsOtherKey", "AB  ", 2, 0, false, {kShiftTab}, kOther, "AB  ", 2, 0, -15, 0},
        KeyCase{"UpRefused", "AB  ", 2, 0, false, {kUp, kEnter}, kTabs, "AB  ", 2, 0, 13, 1},
        KeyCase{"UpExits", "AB  ", 2, 0, false, {kUp}, kOther, "AB  ", 2, 0, -72, 0},
        KeyCase{"F1Exits", "AB  ", 2, 0, false, {kF1}, kOther, "AB  ", 2, 0, -59, 0},
        KeyCase{"CtrlEIsUp", "AB  ", 2, 0, false, {Ctrl('E')}, kOther, "AB  ", 2, 0, -72, 0},
        KeyCase{"CtrlXIsDown", "AB  ", 2, 0, false, {Ctrl('X')}, kOther, "AB  ", 2, 0, -80, 0},
        KeyCase{"CtrlRIsPgUp", "AB  ", 2, 0, false, {Ctrl('R')}, kOther, "AB  ", 2, 0, -73, 0},
        KeyCase{"CtrlCIsPgDn", "AB  ", 2, 0, false, {Ctrl('C')}, kOther, "AB  ", 2, 0, -81, 0},
        KeyCase{"CtrlERefused", "AB  ", 2, 0, false, {Ctrl('E'), kEnter}, {}, "AB  ", 2, 0, 13, 1},
        KeyCase{"OtherControlRefused", "AB  ", 2, 0, false, {Ctrl('B'), Ch(10), kEnter}, {}, "AB  ", 2, 0, 13, 2},
        KeyCase{"MustFillRefusesEnding",
                "AB  ",
                2,
                3,
                false,
                {kEnter, Ch(27), kUp, "cd", kEnter},
                {.exitOnOther = true, .mustFill = 1},
                "ABcd",
                4,
                4,
                13,
                3},
        // Typing
        KeyCase{"Overwrite", "ABCD", 4, 2, false, {"x", kEnter}, {}, "AxCD", 4, 2, 13, 0},
        KeyCase{"OverwriteAtLength", "AB  ", 2, 3, false, {"x", kEnter}, {}, "ABx ", 3, 3, 13, 0},
        KeyCase{"InsertMovesRest", "ABC ", 3, 2, true, {"x", kEnter}, {}, "AxBC", 4, 2, 13, 0},
        KeyCase{"InsertIntoFullIgnored", "ABCD", 4, 2, true, {"x", kEnter}, {}, "ABCD", 4, 1, 13, 0},
        KeyCase{"FillsEmptyFieldThenFull", "     ", 0, 0, false, {"abcdef", kEnter}, {}, "abcde", 5, 5, 13, 1},
        KeyCase{"InsKeyTurnsInsertOn", "AB  ", 2, 0, false, {kIns, "x", kIns, "y", kEnter}, {}, "xyB ", 3, 2, 13, 0},
        KeyCase{"CtrlVTurnsInsertOff", "AB  ", 2, 0, true, {Ctrl('V'), "x", kEnter}, {}, "xB  ", 2, 1, 13, 0},
        KeyCase{"Capitals", "    ", 0, 0, false, {"a", Ctrl('S'), kEnter}, {.capitals = true}, "A   ", 1, 0, 13, 0},
        KeyCase{"HighCharacters",
                "    ",
                0,
                0,
                false,
                {Ch(0x82), Ch(0xE0), kEnter},
                {.classes = 0x10},
                "\x82\xE0  ",
                2,
                2,
                13,
                0},
        KeyCase{
            "ClassesRefused", "    ", 0, 0, false, {"a1!", Ch(0x82), " ", kEnter}, {.classes = 0}, "    ", 0, 0, 13, 0},
        KeyCase{"OnlyDigitsAndSpace",
                "    ",
                0,
                0,
                false,
                {"a1!", Ch(0x82), " ", kEnter},
                {.classes = 0x22},
                "1   ",
                2,
                2,
                13,
                3},
        KeyCase{"LettersAndOthers", "    ", 0, 0, false, {"a1! ", kEnter}, {.classes = 0x05}, "a!  ", 2, 2, 13, 2},
        KeyCase{
            "ExitWhenFull", "    ", 1, 2, false, {"xyz"}, {.exitWhenFull = true, .mustFill = 1}, " xyz", 4, 4, 0, 0},
        KeyCase{"ExitWhenFullOnIgnoredKey", "ABC", 3, 2, true, {"x"}, {.exitWhenFull = true}, "ABC", 3, 1, 0, 0},
        KeyCase{"ExitWhenFullOnRefusedKey",
                "ABC",
                3,
                2,
                false,
                {"!"},
                {.exitWhenFull = true, .classes = 1},
                "ABC",
                3,
                1,
                0,
                1}),
    testing::CaseName());

}  // namespace
}  // namespace tavix
