/*
 * Feeds the viewing loop scripted keys, clicks and wheel turns and checks the lines it settles on,
 * the cells it draws, the tones of refused input and the result it exits with. A test writes a
 * document, queues input on the backend and calls Run, which plays the queue until the program
 * exits or the input runs out. Then steps look at the screen between inputs, During steps while a
 * tone or a message is still under way.
 */
#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "support/case_name.h"
#include "support/viewer_fixture.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

class ViewLoopTest : public testing::ViewerFixture {
 protected:
  // A document of n lines "L1", "L2", ...
  void Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "L" + std::to_string(i) + "\r\n";
    dir.Write("DOC", text);
  }
  // The line numbers shown on rows 2 to 24 ("" for a blank row), and F/L.
  std::string Shown() {
    // Row r holds line first + r - 2. The cut at the first blank reduces a row to its label, and a
    // blank row still leaves an empty entry between commas.
    std::string s;
    for (int r = 2; r <= 24; ++r) {
      std::string row = Row(r, 1, 6);
      s += row.substr(0, row.find(' ')) + (r < 24 ? "," : "");
    }
    return s;
  }
  std::string Range() { return std::to_string(program.View().first) + "-" + std::to_string(program.View().last); }
  // Only the refusal's four frequencies count, so other sounds, such as the 100 Hz of a failed
  // load, are left out.
  int Tones6() const {
    int n = 0;
    for (const auto& s : backend.Sounds()) n += s.hz == std::vector<int>{659, 523, 659, 523};
    return n;
  }
};

TEST_F(ViewLoopTest, ShortDocumentRefusesEveryMoveButHomeAndEnd) {
  Lines(10);
  backend.Ext(scan::kUp).Ext(scan::kDown).Ext(scan::kPgUp).Ext(scan::kPgDn).Ext(scan::kHome).Ext(scan::kEnd);
  Run("DOC");
  // Ten lines fit in the 23 text rows, so Up, Down, Page Up and Page Down each sound; Home and End
  // stay silent even with nowhere to move.
  EXPECT_EQ(Tones6(), 4);
  EXPECT_EQ(Range(), "1-10");
  EXPECT_EQ(Row(11, 1, 3), "L10");
  EXPECT_EQ(Row(12, 1, 3), "   ");
}

struct MoveCase {
  const char* name;
  int lines;
  std::vector<std::uint8_t> keys;  // scan codes
  const char* range;
  // GoogleTest prints the parameter through this function; without it a failure would show the
  // struct as raw bytes.
  friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

// n presses of Down, then the keys given.
std::vector<std::uint8_t> Downs(int n, std::vector<std::uint8_t> then) {
  // Parentheses matter: braces would be read as a list of two elements, the count and the scan
  // code.
  std::vector<std::uint8_t> keys(static_cast<std::size_t>(n), scan::kDown);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

class MoveTest : public ViewLoopTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, LandsOnTheRightLines) {
  Lines(GetParam().lines);
  // No exit key is queued, so the run stops with the last page still in place for the checks.
  for (auto k : GetParam().keys) backend.Ext(k);
  Run("DOC");
  EXPECT_EQ(Range(), GetParam().range);
  const int first = program.View().first;
  EXPECT_EQ(Row(2, 1, 1 + static_cast<int>(std::to_string(first).size())), "L" + std::to_string(first));
  EXPECT_EQ(Row(25, 65, 69), NumberField(program.View().last));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MoveTest,
    ::testing::Values(MoveCase{"Exactly23Down", 23, {scan::kDown, scan::kPgDn, scan::kPgUp}, "1-23"},
                      MoveCase{"Lines24Down", 24, {scan::kDown}, "2-24"},
                      MoveCase{"Lines24PageDownIsEnd", 24, {scan::kPgDn}, "2-24"},
                      MoveCase{"PageDownTwice", 100, {scan::kPgDn, scan::kPgDn}, "47-69"},
                      MoveCase{"PageUpFromFiveIsTop", 100, Downs(4, {scan::kPgUp}), "1-23"},
                      MoveCase{"PageUpFromTwentyThreeIsTop", 50, Downs(22, {scan::kPgUp}), "1-23"},
                      MoveCase{"PageUpFromTwentyFourIsAPage", 50, Downs(23, {scan::kPgUp}), "1-23"},
                      MoveCase{"PageUpFromTwentyFiveIsAPage", 50, Downs(24, {scan::kPgUp}), "2-24"},
                      MoveCase{"PageUpBack", 100, {scan::kPgDn, scan::kPgDn, scan::kPgUp}, "24-46"},
                      MoveCase{"EndThenUp", 100, {scan::kEnd, scan::kUp}, "77-99"},
                      MoveCase{"EndThenHome", 100, {scan::kEnd, scan::kHome}, "1-23"}),
    testing::CaseName());

TEST_F(ViewLoopTest, ScrollingShowsEveryLineInPlace) {
  Lines(60);
  backend.Ext(scan::kDown).Ext(scan::kDown).Ext(scan::kUp);
  Run("DOC");
  EXPECT_EQ(Shown(), "L2,L3,L4,L5,L6,L7,L8,L9,L10,L11,L12,L13,L14,L15,L16,L17,L18,L19,L20,L21,L22,L23,L24");
}

TEST_F(ViewLoopTest, TheWheelScrollsThreeLinesANotch) {
  Lines(60);
  std::vector<std::string> seen;
  const auto see = [&](Machine&) { seen.push_back(Range()); };
  // One notch moves the top line by three: from 1 to 4, by two notches to 10, then one back to 7.
  // The wheel counts with the pointer at row 10, unlike a click.
  backend.Wheel(10, 10, 1).Then(see);
  backend.Wheel(10, 10, 2).Then(see);
  backend.Wheel(10, 10, -1).Then(see);
  backend.Ext(scan::kHome).Wheel(10, 10, -1).Wheel(10, 10, -1).Then(see);  // refused, sounding once
  // End and Up leave the top at 37, so only one line of the three remains before 38-60.
  backend.Ext(scan::kEnd).Ext(scan::kUp).Wheel(10, 10, 1).Then(see);       // as far as it goes
  backend.Wheel(10, 10, 1).Then(see);                                      // refused
  backend.Char('h').Wheel(10, 10, 1).Key(KeyForChar(27)).Ext(scan::kHome).Then(see);
  // With no Home at the end, a turn saved up during the help would show as 4-26 instead of 1-23.
  backend.Char('h').Wheel(10, 10, 1).Key(KeyForChar(27)).Then(see);  // turned over the help: spent
  Run("DOC");
  EXPECT_EQ(seen, (std::vector<std::string>{"4-26", "10-32", "7-29", "1-23", "38-60", "38-60", "1-23", "1-23"}));
  EXPECT_EQ(Tones6(), 2);
  EXPECT_EQ(Shown().substr(0, 9), "L1,L2,L3,");
}

TEST_F(ViewLoopTest, ARefusedKeySoundsOncePerRepeatedCode) {
  Lines(30);
  // Down and Home between two refused Ups leave the second one silent, while End and Home let it
  // sound again. z and Z count as different codes, although z is shown as Z in the command box.
  struct Case {
    std::vector<KeyWord> keys;
    int tones;
  } cases[] = {
      {{{0, scan::kUp}, {0, scan::kUp}, {0, scan::kUp}}, 1},
      {{{0, scan::kUp}, {0, scan::kDown}, {0, scan::kHome}, {0, scan::kUp}}, 1},
      {{{0, scan::kUp}, {0, scan::kEnd}, {0, scan::kHome}, {0, scan::kUp}}, 2},
      {{{0, 61}, {0, 61}, {0, 60}}, 2},
      {{KeyForChar('z'), KeyForChar('z'), KeyForChar('Z')}, 2},
  };
  for (const Case& c : cases) {
    // A fresh program for each case, so that the last refused code of one case cannot silence the
    // next.
    ScriptedBackend b;
    Machine m{b, dos};
    Console cn{m};
    Tavix t{cn};
    for (KeyWord k : c.keys) b.Key(k);
    try {
      t.Run("DOC");
    } catch (const ScriptEnded&) {}
    int tones = 0;
    for (const auto& s : b.Sounds()) tones += s.hz.size() == 4;
    EXPECT_EQ(tones, c.tones);
  }
}

TEST_F(ViewLoopTest, CharacterShowsUpperCaseInTheCommandBoxWhileRefused) {
  Lines(3);
  backend.Char('z').During([&](Machine&) {
    // The refusal's tone is playing; the box still shows the key until the next prompt.
    EXPECT_EQ(Row(25, 11, 11), "Z");
    // 74h is F4h, the attribute of the waiting prompt, without the blink bit.
    EXPECT_EQ(Attr(25, 11), 0x74);
  });
  backend.Char('x');
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
}

TEST_F(ViewLoopTest, MonoToggleRedrawsTheSamePageOrGoesToTheTop) {
  std::string text;
  for (int i = 1; i <= 80; ++i) text += "@X1FL" + std::to_string(i) + "\r\n";
  dir.Write("DOC", text);
  for (int i = 0; i < 29; ++i) backend.Ext(scan::kDown);
  backend.Char('m').Then([&](Machine&) {
    EXPECT_EQ(Range(), "30-52");
    EXPECT_EQ(Row(2, 1, 3), "L30");
    EXPECT_EQ(Attr(2, 1), 0x02);
  });
  for (int i = 0; i < 20; ++i) backend.Ext(scan::kUp);
  backend.Char('M');
  Run("DOC");
  EXPECT_EQ(Range(), "1-23");  // from F = 10 the toggle goes to the top
  EXPECT_EQ(Attr(2, 1), 0x1F);
}

TEST_F(ViewLoopTest, MonoToggleDoesNothingOnAMonochromeAdapter) {
  Lines(3);
  // Mode 7 is the PC's monochrome text mode, set before Run so that start-up finds it. The key is
  // then ignored without a tone, not refused.
  machine.videoMode = 7;
  backend.Char('m');
  Run("DOC");
  EXPECT_FALSE(program.State().colourMode);
  EXPECT_EQ(Tones6(), 0);
}

TEST_F(ViewLoopTest, BlankingUsesTheAttributeAtRowTwoColumnOne) {
  std::string text = "@X9F\r\n";
  for (int i = 2; i <= 60; ++i) text += (i == 25 ? "@XFFAB" : "L" + std::to_string(i)) + "\r\n";
  dir.Write("DOC", text);
  backend.Ext(scan::kDown);  // row 2 shows L2 in 9Fh
  backend.Ext(scan::kPgDn);
  Run("DOC");
  EXPECT_EQ(Row(2, 1, 3), "AB ");
  EXPECT_EQ(Attr(2, 3), 0x9F);
  EXPECT_EQ(Attr(2, 60), 0x9F);  // the blanked cells behind the short line are blue too
  // FFh is the code's own colour, not the 9Fh the blanking left there.
  EXPECT_EQ(Attr(2, 1), 0xFF);
  EXPECT_EQ(Attr(2, 2), 0xFF);
  EXPECT_EQ(Attr(3, 1), 0xFF);
}

TEST_F(ViewLoopTest, CodeFFColoursItsTextOnAClearedPage) {
  dir.Write("DOC", "@XFFAB\r\nC");
  Run("DOC");
  EXPECT_EQ(Row(2, 1, 2), "AB");
  EXPECT_EQ(Row(3, 1, 1), "C");
  // C has no code of its own: the FFh of the line before carries over the line end.
  for (auto [row, col] : {std::pair{2, 1}, {2, 2}, {3, 1}}) EXPECT_EQ(Attr(row, col), 0xFF) << row << "," << col;
  EXPECT_EQ(Attr(2, 3), 0x07);
}

TEST_F(ViewLoopTest, MouseMapOnTheStatusLine) {
  Lines(60);
  // Down, Down, Up, Page Down: the top line goes from 1 to 2, 3, 2 and 25.
  backend.Click(25, 20).Click(25, 21).Click(25, 18).Click(25, 24);
  backend.Then([&](Machine& m) {
    EXPECT_EQ(Range(), "25-47");
    EXPECT_EQ(program.View().mouseColumn, 24);
    EXPECT_EQ(m.Mouse().Row(), 25);
  });
  backend.Click(25, 40);  // exit with restore
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->keepFirst, 0);
}

// Every column of the map, its edges included; 41 to 44 lie beyond the pointer's reach in
// the view but belong to exit-and-restore all the same.
TEST(MouseMap, EachColumnStandsForItsCommand) {
  // The columns follow the key list on row 25: its bracket opens at 17, a key and the slash after
  // it share a command, as 18 and 19 do for Up, and X with Esc takes 40 to 44.
  constexpr auto kKey = ViewCommand::kExtended, kLetter = ViewCommand::kCharacter, kMissed = ViewCommand::kMissedClick;
  const struct {
    int col;
    ViewCommand::Kind kind;
    int code;
  } cases[] = {{1, kMissed, 77},        {17, kMissed, 77},       {18, kKey, scan::kUp},   {19, kKey, scan::kUp},
               {20, kKey, scan::kDown}, {21, kKey, scan::kDown}, {22, kKey, scan::kPgUp}, {23, kKey, scan::kPgUp},
               {24, kKey, scan::kPgDn}, {25, kKey, scan::kPgDn}, {26, kLetter, 'A'},      {27, kLetter, 'A'},
               {28, kLetter, 'C'},      {30, kLetter, 'D'},      {32, kLetter, 'H'},      {34, kLetter, 'M'},
               {36, kLetter, 'T'},      {38, kLetter, 'Q'},      {39, kLetter, 'Q'},      {40, kLetter, 'X'},
               {42, kLetter, 'X'},      {44, kLetter, 'X'},      {45, kMissed, 77},       {80, kMissed, 77}};
  for (const auto& c : cases) {
    const ViewCommand command = MouseMapCommand(c.col);
    EXPECT_EQ(command.kind, c.kind) << "column " << c.col;
    EXPECT_EQ(command.code, c.code) << "column " << c.col;
  }
}

// The pointer is held to row 25, columns 18 to 40. A terminal's pointer is not: a click
// beside that range would act where the held pointer stands (row 10, column 50 as the exit
// of column 40, row 12, column 5 as the Up of column 18), so it is not counted at all.
TEST_F(ViewLoopTest, ClicksWhereThePointerCannotBeDoNothing) {
  Lines(60);
  // Page Down comes first so that the page could move either way and a stray Up or Down would show
  // in the range. Columns 41 and 17 are the nearest misses.
  backend.Ext(scan::kPgDn).Click(10, 50).Click(12, 5).Click(25, 41).Click(25, 17).Click(1, 30);
  backend.Then([&](Machine& m) {
    EXPECT_EQ(Range(), "24-46");
    EXPECT_EQ(Tones6(), 0);
    EXPECT_EQ(m.Mouse().Row(), 25);
    EXPECT_EQ(m.Mouse().Col(), 30);  // the held pointer follows, clamped
  });
  backend.Click(25, 18);  // Up, inside the range
  backend.Then([&](Machine&) { EXPECT_EQ(Range(), "23-45"); });
  backend.Char('x');
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
}

TEST_F(ViewLoopTest, PointerStaysOnTheStatusLine) {
  Lines(5);
  backend.Char('z').AfterTicks(10).MoveMouse(10, 70).Then([&](Machine& m) {
    EXPECT_EQ(m.Mouse().Row(), 25);
    EXPECT_EQ(m.Mouse().Col(), 40);
    EXPECT_TRUE(m.Mouse().PointerVisible());
  });
  Run("DOC");
}

// X, and Ctrl-C as a terminal in raw mode sends it, after a move so that the page differs.
class RestoringExitKey : public ViewLoopTest, public ::testing::WithParamInterface<char> {};

TEST_P(RestoringExitKey, BringsBackTheScreenAndCursorRow) {
  Lines(30);
  for (int c = 1; c <= 80; ++c) machine.Video().Char(7, c) = 'S', machine.Video().Attr(7, c) = 0x1E;
  machine.GetCursor().row = 9;
  // A copy, taken before the run draws over the page, since the comparison needs the old contents.
  const VideoPage before = machine.Video();
  backend.Ext(scan::kDown).Char(GetParam());
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(end->keepFirst, 0);
  EXPECT_EQ(machine.Video(), before);
  EXPECT_EQ(machine.GetCursor().row, 9);
  EXPECT_EQ(machine.GetCursor().col, 79);
}

// Test names may hold only letters, digits and underscores, so the keys are named by hand. A third
// key would need its own name, or it would become a second CtrlC.
INSTANTIATE_TEST_SUITE_P(Keys, RestoringExitKey, ::testing::Values('x', char{kInterruptKey}),
                         [](const auto& info) { return info.param == 'x' ? std::string("X") : std::string("CtrlC"); });

TEST_F(ViewLoopTest, EscExitsLikeX) {
  Lines(5);
  backend.Key(KeyForChar(27));
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(end->keepFirst, 0);
}

TEST_F(ViewLoopTest, QuitWithoutRestoreKeepsTheViewAndBlanksRow25) {
  Lines(5);
  backend.Char('q');
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  // Rows 1 to 24 are kept, where an exit that restores the screen gives keepFirst 0.
  EXPECT_EQ(end->keepFirst, 1);
  EXPECT_EQ(end->keepLast, 24);
  EXPECT_EQ(Row(2, 1, 2), "L1");
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 25, 1, 80, 0x07));
  EXPECT_EQ(machine.GetCursor().col, 80);
}

TEST_F(ViewLoopTest, DChoosesAnotherFileInTheDialog) {
  Lines(5);
  dir.Write("OTHER", "the other file\r\n");
  backend.Char('d').Then([&](Machine&) {
    EXPECT_EQ(Row(1), TitleText() + std::string(42, ' '));  // the bars are drawn again
    EXPECT_EQ(Row(4, 22, 24), "DOC");                       // the dialog starts with the name
  });
  backend.Type("other").Char(13).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 14), "the other file");
    const std::string title = Row(1, 39, 80);
    EXPECT_EQ(title.substr(0, 3), "C:\\");
    EXPECT_NE(title.find("\\OTHER "), std::string::npos) << title;
  });
  Run("DOC");
  EXPECT_FALSE(program.State().direct);
  EXPECT_EQ(program.View().count, 1);
}

TEST_F(ViewLoopTest, ACancelledDialogEndsTheProgramOnABlankScreen) {
  Lines(5);
  backend.Char('d').Key(KeyForChar(27));
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(end->keepFirst, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), std::string(80, ' '));
  EXPECT_EQ(std::filesystem::current_path(), dir.Path());
}

TEST_F(ViewLoopTest, AFailedLoadFromTheDialogShowsTheMessageAndReturnsToIt) {
  Lines(5);
  dir.Write("EMPTY", "");
  backend.Char('d').Type("empty").Char(13).AfterTicks(2).During([&](Machine&) {
    EXPECT_EQ(Row(12, 10, 23), "File is empty!");
    EXPECT_EQ(Attr(12, 10), 0x07);
    EXPECT_NE(Row(1).find("EMPTY"), std::string::npos);
  });
  backend.Then([&](Machine&) { EXPECT_EQ(Row(4, 22, 24), "DOC"); });  // back in the dialog, as its last scan left it
  backend.Key(KeyForChar(27));
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  ASSERT_GE(backend.Sounds().size(), 1u);
  EXPECT_EQ(backend.Sounds().back().hz, std::vector<int>{100});
  // The wait for the message runs on the scripted clock, which must show at least 72 ticks by now.
  EXPECT_GE(backend.Now(), Machine::kTick * 72);
  // The failure was shown on the screen, so the exit carries no message.
  EXPECT_EQ(end->message, "");
}

// A file larger than the PC could load, chosen in the dialog, is viewed with its line count.
TEST_F(ViewLoopTest, AFileLargerThanThePcLoadedFromTheDialogIsViewed) {
  Lines(5);
  std::string big;
  // The 7000 lines come to about 75,900 bytes, more than 64 KB.
  for (int i = 1; i <= 7000; ++i) big += "line " + std::to_string(i) + "\r\n";
  dir.Write("BIG", big);
  backend.Char('d').Type("big").Char(13).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 7), "line 1 ");
    EXPECT_EQ(Row(25, 60, 78), "Line    23 of  7000");
  });
  backend.Ext(scan::kEnd).Then([&](Machine&) { EXPECT_EQ(Row(24, 1, 10), "line 7000 "); });
  backend.Char('q');
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(end->message, "");
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

// Clicked letters whose codes equal scan codes (H 72, M 77, Q 81) still act as letters.
TEST_F(ViewLoopTest, ClickedLettersAreLettersNotScanCodes) {
  Lines(60);
  backend.Click(25, 34).Then([&](Machine&) {  // M
    EXPECT_FALSE(program.State().colourMode);
  });
  backend.Click(25, 38);  // Q
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->keepLast, 24);
  // Read as a scan code, 81 would be Page Down and move the page, so an unmoved range and no tones
  // show that the clicks were taken as letters.
  EXPECT_EQ(Range(), "1-23");
  EXPECT_EQ(Tones6(), 0);
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

TEST_F(ViewLoopTest, MoreThan32767LinesScrollToTheEnd) {
  dir.Write("DOC", std::string(40000, '\r'));  // lone CRs: 40,000 empty lines
  backend.Ext(scan::kEnd).Ext(scan::kUp);
  Run("DOC");
  EXPECT_EQ(program.View().count, 40000);
  EXPECT_EQ(Range(), "39977-39999");
  EXPECT_EQ(Row(25, 65, 78), "39999 of 40000");
}

}  // namespace
}  // namespace tavix
