/*
 * Drives CursorText on a console over a scripted machine and checks the video page, the cursor and
 * the count of scrolls. The tests set the cursor and the print colour directly, then call the text
 * method that uses them.
 */
#include "console/cursor_text.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "scripted/scripted_backend.h"
#include "support/null_dos.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

class CursorTextTest : public ::testing::Test {
 protected:
  CursorTextTest() {
    // Row 1 is all "A", row 2 all "B" and so on to "Y" in row 25, so a row that has moved can be
    // recognised by its letter.
    for (int r = 1; r <= 25; ++r) con.screen.PrintAt(std::string(80, static_cast<char>('A' + r - 1)), r, 1, 0x07, 0, 0);
  }
  testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  Colour printColour;
  CursorText text{con, printColour};
  // A reference to the machine's own cursor: assigning to it moves the place where text prints
  // next.
  Cursor& cursor = machine.GetCursor();
};

TEST_F(CursorTextTest, LineFeedOnRows24And25ScrollsRowsOneTo24Only) {
  // The screen isn't refilled between the passes, so row 2 is read afresh each time: "B" at first,
  // then "C".
  for (int startRow : {24, 25}) {
    cursor.row = startRow, cursor.col = 30;
    printColour = {7, 1};
    const std::string row2 = testing::RowText(machine.Video(), 2);
    const std::string row25 = testing::RowText(machine.Video(), 25);
    text.LineFeed();
    EXPECT_EQ(testing::RowText(machine.Video(), 1), row2);
    EXPECT_EQ(testing::RowText(machine.Video(), 24), std::string(80, ' '));
    // Background 1 is the high digit and foreground 7 the low one.
    EXPECT_EQ(machine.Video().Attr(24, 1), 0x17);
    EXPECT_EQ(testing::RowText(machine.Video(), 25), row25);  // row 25 never scrolls
    EXPECT_EQ(cursor.row, 24);
    EXPECT_EQ(cursor.col, 1);
  }
  EXPECT_EQ(text.Scrolls(), 2);
  cursor.row = 5;
  text.LineFeed();
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(text.Scrolls(), 2);
}

TEST_F(CursorTextTest, PrintingInColumn80NeverScrolls) {
  // Foreground 28 is 16 + 12: the 12 becomes the low digit C and the 16 the blink bit 0x80, hence
  // 0x8C below.
  printColour = {28, 0};
  cursor.row = 10, cursor.col = 80;
  text.Print("\xF1");
  EXPECT_EQ(machine.Video().Char(10, 80), 0xF1);
  EXPECT_EQ(machine.Video().Attr(10, 80), 0x8C);
  EXPECT_EQ(cursor.row, 11);
  EXPECT_EQ(cursor.col, 1);
  cursor.row = 25, cursor.col = 1;
  const std::string row1 = testing::RowText(machine.Video(), 1);
  // The 80 spaces fill row 25 exactly. With no row below, the cursor stays in column 80 instead of
  // wrapping.
  text.Print(std::string(80, ' '));
  EXPECT_EQ(cursor.row, 25);
  EXPECT_EQ(cursor.col, 80);
  EXPECT_EQ(testing::RowText(machine.Video(), 1), row1);
  EXPECT_EQ(text.Scrolls(), 0);
}

TEST_F(CursorTextTest, ClearScreenFillsInThePrintColour) {
  printColour = {14, 1};
  text.ClearScreen();
  for (int r = 1; r <= 25; ++r) EXPECT_TRUE(testing::RowAttrIs(machine.Video(), r, 1, 80, 0x1E));
  EXPECT_EQ(testing::RowText(machine.Video(), 13), std::string(80, ' '));
  EXPECT_EQ(cursor.row, 1);
}

}  // namespace
}  // namespace tavix
