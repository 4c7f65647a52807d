/*
 * Checks text-mode screen output by driving the screen calls and reading the resulting character
 * and attribute bytes straight from the machine's video page. The fixture joins a scripted
 * backend, a machine and a screen, so what the screen writes shows up in the page that the tests
 * inspect. Rows and columns count from 1, and the page holds 25 rows of 80 cells with two bytes
 * each, character first. The scroll cases come from a table of expected rows, while the dissolve
 * is sampled part-way by callbacks that the backend runs while the clearing waits.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/case_name.h"
#include "support/null_dos.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

using testing::RowText;

class ScreenTest : public ::testing::Test {
 protected:
  // Members are built in this order: the machine needs the backend and the DOS object, and the
  // page reference is taken from the finished machine.
  testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Screen screen{machine};
  VideoPage& page = machine.Video();
};

TEST(MakeAttr, CombinesAndSplitsBackAgain) {
  // Bit 4 of the foreground becomes bit 7 of the attribute: 17 is 16 + 1, which gives 0x80 | 0x10
  // | 0x01 = 0x91. Bit 3 of the background lands on that same bit, so (7, 9) gives 0x97 and splits
  // back as (23, 1).
  EXPECT_EQ(MakeAttr(17, 1), 0x91);
  EXPECT_EQ(MakeAttr(7, 9), 0x97);
  EXPECT_EQ(MakeAttr(20, 7), 0xF4);
  int fg = 0, bg = 0;
  SplitAttr(fg, bg, 0x91);
  EXPECT_EQ(fg, 17);
  EXPECT_EQ(bg, 1);
  SplitAttr(fg, bg, 0x97);
  EXPECT_EQ(fg, 23);
  EXPECT_EQ(bg, 1);
  // Different colour pairs can share an attribute, so the round trip is checked starting from the
  // attribute byte, where it must be exact.
  for (int a = 0; a < 256; ++a) {
    SplitAttr(fg, bg, static_cast<std::uint8_t>(a));
    EXPECT_EQ(MakeAttr(fg, bg), a);
  }
}

TEST_F(ScreenTest, PrintAtRunsOnIntoTheNextRowAndStopsAtThePageEnd) {
  screen.PrintAt("ABCD", 3, 79, 0x1F, 0, 0);
  EXPECT_EQ(RowText(page, 3, 79, 80), "AB");
  EXPECT_EQ(RowText(page, 4, 1, 2), "CD");
  EXPECT_EQ(page.Attr(4, 2), 0x1F);
  screen.PrintAt("XYZ", 25, 79, 0x07, 0, 0);  // past the last cell: dropped, no crash
  EXPECT_EQ(RowText(page, 25, 79, 80), "XY");
}

TEST_F(ScreenTest, PrintHereWritesAtTheCursorAndCharactersOnlyKeepsColours) {
  screen.PaintAttr(5, 1, 5, 80, 0x4E, 0, 0);
  screen.Locate(5, 10);
  screen.PrintCharsHere("hi");
  EXPECT_EQ(RowText(page, 5, 10, 11), "hi");
  EXPECT_EQ(page.Attr(5, 10), 0x4E);
  EXPECT_EQ(page.Attr(5, 11), 0x4E);
  screen.PrintHere("o", 0x12);
  EXPECT_EQ(page.Char(5, 10), 'o');
  EXPECT_EQ(page.Attr(5, 10), 0x12);
  screen.PrintHere("FF", 0xFF);  // blinking bright white on grey is a colour, not "keep"
  EXPECT_EQ(page.Attr(5, 10), 0xFF);
  EXPECT_EQ(page.Attr(5, 11), 0xFF);
  EXPECT_EQ(machine.GetCursor().col, 10);  // the cursor stays
}

TEST_F(ScreenTest, SaveRectAndRestoreRectBringBackExactlyTheCells) {
  for (int r = 1; r <= 25; ++r)
    screen.PrintAt(std::string(80, static_cast<char>('a' + r)), r, 1, static_cast<std::uint8_t>(r), 0, 0);
  // A copy of the whole page, not a second reference, so the writes below leave it alone.
  VideoPage before = page;
  RectBuffer buf, one;
  screen.SaveRect(buf, 5, 10, 8, 20, 0, 0);
  screen.SaveRect(one, 1, 1, 1, 1, 0, 0);
  // Both corners are included: rows 5 to 8 are 4, columns 10 to 20 are 11, at two bytes a cell
  // makes 88.
  EXPECT_EQ(buf.size(), 4u * 11u * 2u);
  EXPECT_EQ(one.size(), 2u);
  // 400 characters fill rows 4 to 8 completely, covering the saved rectangle and the cells around
  // it.
  screen.PrintAt(std::string(400, '#'), 4, 1, 0x70, 0, 0);
  screen.PrintAt("!", 1, 1, 0x70, 0, 0);
  screen.RestoreRect(buf, 5, 10, 8, 20, 0, 0);
  screen.RestoreRect(one, 1, 1, 1, 1, 0, 0);
  for (int r = 5; r <= 8; ++r)
    for (int c = 10; c <= 20; ++c) {
      EXPECT_EQ(page.Char(r, c), before.Char(r, c));
      EXPECT_EQ(page.Attr(r, c), before.Attr(r, c));
    }
  EXPECT_EQ(page.Char(1, 1), before.Char(1, 1));
  EXPECT_EQ(page.Char(5, 9), '#');  // outside the rectangle stays as written
}

struct ScrollCase {
  const char* name;
  bool up;
  int lines;
  const char* rows;  // expected first characters of rows 2..6 of the window
};

class ScrollTest : public ScreenTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, MovesOrBlanksTheWindowInTheTopLeftAttribute) {
  const ScrollCase& c = GetParam();
  for (int r = 2; r <= 6; ++r) screen.PrintAt(std::string(80, static_cast<char>('0' + r)), r, 1, 0x07, 0, 0);
  // Only the top left cell gets this attribute, while the rows are read at column 40, so finding
  // 0x9F there proves that the blanked cells took it from the corner.
  page.Attr(2, 1) = 0x9F;
  screen.Locate(20, 20);
  if (c.up)
    screen.ScrollUp(2, 1, 6, 80, c.lines);
  else
    screen.ScrollDown(2, 1, 6, 80, c.lines);
  std::string firsts;
  for (int r = 2; r <= 6; ++r) firsts += static_cast<char>(page.Char(r, 40));
  EXPECT_EQ(firsts, c.rows);
  for (int r = 2; r <= 6; ++r) {
    if (page.Char(r, 40) == ' ') {
      EXPECT_EQ(page.Attr(r, 40), 0x9F) << "row " << r;
    }
  }
  EXPECT_EQ(machine.GetCursor().row, 2);
  EXPECT_EQ(machine.GetCursor().col, 1);
}

INSTANTIATE_TEST_SUITE_P(
    All, ScrollTest,
    ::testing::Values(ScrollCase{"UpOne", true, 1, "3456 "}, ScrollCase{"DownOne", false, 1, " 2345"},
                      ScrollCase{"UpTwo", true, 2, "456  "}, ScrollCase{"UpZeroBlanks", true, 0, "     "},
                      ScrollCase{"DownZeroBlanks", false, 0, "     "}, ScrollCase{"UpTheWholeWindow", true, 5, "     "},
                      ScrollCase{"DownPastTheWindow", false, 9, "     "}),
    testing::CaseName());

TEST_F(ScreenTest, ScrollOfFullRowsLeavesAHintForTheTerminal) {
  // Empties the list first, so that only the scrolls below are counted.
  machine.TakeScrollHints();
  screen.ScrollUp(2, 1, 24, 80, 1);
  screen.ScrollDown(2, 1, 24, 80, 1);
  screen.ScrollUp(2, 1, 24, 40, 1);  // not full width: no hint
  screen.ScrollUp(2, 1, 24, 80, 0);  // a blanking: no hint
  auto hints = machine.TakeScrollHints();
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0].lines, 1);
  EXPECT_EQ(hints[1].lines, -1);
  EXPECT_EQ(hints[0].top, 2);
  EXPECT_EQ(hints[0].bottom, 24);
}

TEST_F(ScreenTest, DissolveClearBlanksInItsPassOrderOverAQuarterSecond) {
  for (auto& b : page.bytes) b = 'x';
  // Returns cell numbers in screen order, not in the order they were cleared. The page starts full
  // of 'x', so a space marks a cell already written.
  auto clearedCells = [](const Machine& m) {
    std::vector<int> cells;
    for (int i = 0; i < 2000; ++i)
      if (m.Video().bytes[static_cast<std::size_t>(i) * 2] == ' ') cells.push_back(i);
    return cells;
  };
  std::vector<int> afterFirstPass, oneMore;
  // Each cell write waits four retraces; look just before the 251st and 252nd writes.
  backend.After(Machine::kRetrace * 4 * 251).During([&](Machine& m) { afterFirstPass = clearedCells(m); });
  // This delay counts on from the previous callback, so exactly one more cell has been cleared by
  // then.
  backend.After(Machine::kRetrace * 4).During([&](Machine& m) { oneMore = clearedCells(m); });
  const auto start = backend.Now();
  screen.DissolveClear(0x07);
  const auto took = backend.Now() - start;

  ASSERT_EQ(afterFirstPass.size(), 250u);
  // The 2000 cells form 250 groups of 8, and the first pass clears cell 0 of each group: 0, 8, 16
  // and so on up to 1992.
  for (std::size_t g = 0; g < 250; ++g) EXPECT_EQ(afterFirstPass[g], static_cast<int>(g * 8));
  ASSERT_EQ(oneMore.size(), 251u);
  EXPECT_EQ(oneMore[1], 7);  // the second pass starts at cell 7 of the first group
  for (std::size_t i = 0; i < kPageBytes; i += 2) {
    EXPECT_EQ(page.bytes[i], ' ');
    EXPECT_EQ(page.bytes[i + 1], 0x07);
  }
  // 2000 cells at four retraces each make 8000 retraces, about 0.254 seconds at 31469 a second.
  EXPECT_NEAR(std::chrono::duration<double>(took).count(), 8000.0 / 31469.0, 0.01);
}

TEST_F(ScreenTest, IsColourReportsMonoOnlyForMode7) {
  int r = 0;
  screen.IsColour(r);
  // True is -1, with all bits set, so a comparison with 1 would fail.
  EXPECT_EQ(r, -1);
  machine.videoMode = 7;
  screen.IsColour(r);
  EXPECT_EQ(r, 0);
}

}  // namespace
}  // namespace tavix
