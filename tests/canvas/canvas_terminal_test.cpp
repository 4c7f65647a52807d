#include "canvas/canvas_terminal.h"

#include <gtest/gtest.h>

#include "support/canvas_picture.h"

namespace tavix {
namespace {

using testing::Picture;

struct Screen {
  explicit Screen(int width) : canvas(width), term(canvas) {}
  Canvas canvas;
  CanvasTerminal term;
};

TEST(CanvasTerminalTest, TheLastColumnLeavesAWrapPendingThatOnlyACharacterTakes) {
  Screen s(4);
  s.term.PutRun("abcd");
  EXPECT_EQ(s.term.Col(), 3);
  EXPECT_TRUE(s.term.WrapPending());
  EXPECT_EQ(s.canvas.Rows(), 1);
  // A line of exactly the width and its CR LF take one row.
  s.term.NewLine();
  s.term.PutRun("ef");
  // A run longer than the row wraps at once.
  s.term.NewLine();
  s.term.PutRun("ghijkl");
  EXPECT_EQ(Picture(s.canvas), "abcd|07070707\nef|0707\nghij|07070707\nkl|0707");
}

TEST(CanvasTerminalTest, AMoveDropsTheWrapAndStopsAtTheEdges) {
  Screen s(4);
  s.term.PutRun("abcd");
  s.term.MoveLeft(1);
  s.term.Put('X');  // over "c", the cursor moving on to the "d"
  s.term.Put('Y');  // over "d", leaving a wrap pending again
  EXPECT_EQ(Picture(s.canvas), "abXY|07070707");
  s.term.MoveUp(5);
  s.term.MoveLeft(99);
  EXPECT_EQ(s.term.Row(), 0);
  EXPECT_EQ(s.term.Col(), 0);
  s.term.MoveRight(1L << 40);
  EXPECT_EQ(s.term.Col(), 3);
  EXPECT_FALSE(s.term.WrapPending());
  s.term.MoveTo(-3, 7);
  EXPECT_EQ(s.term.Row(), 0);
  EXPECT_EQ(s.term.Col(), 3);
}

TEST(CanvasTerminalTest, TabsStopAtMultiplesOfEightAndTheLastColumn) {
  Screen s(20);
  s.term.Tab();
  EXPECT_EQ(s.term.Col(), 8);
  s.term.Tab();
  EXPECT_EQ(s.term.Col(), 16);
  s.term.Tab();
  EXPECT_EQ(s.term.Col(), 19);
  EXPECT_EQ(s.canvas.Rows(), 0);  // a move draws nothing
}

TEST(CanvasTerminalTest, RowsComeWhenDrawnOnOrWhenALineEndsOnThem) {
  Screen s(8);
  s.term.MoveTo(2, 1);
  EXPECT_EQ(s.canvas.Rows(), 0);
  s.term.Put('x');
  EXPECT_EQ(Picture(s.canvas), "|\n|\n x|0707");
  // The line end of an empty line makes it a row; the cursor left below it does not.
  s.term.NewLine();
  s.term.NewLine();
  EXPECT_EQ(s.canvas.Rows(), 4);
  EXPECT_EQ(s.term.Row(), 4);
  s.term.MoveDown(1000);
  EXPECT_EQ(s.canvas.Rows(), 4);
}

TEST(CanvasTerminalTest, ClearingTheScreenEmptiesTheCanvasInTheCurrentAttribute) {
  Screen s(4);
  s.term.PutRun("abcdef");
  s.term.SaveCursor();
  s.term.SetAttr(0x1F);
  s.term.ClearScreen();
  EXPECT_EQ(s.canvas.Rows(), 0);
  EXPECT_EQ(s.term.Row(), 0);
  EXPECT_EQ(s.term.Col(), 0);
  s.term.RestoreCursor();
  s.term.SetAttr(0x07);
  s.term.Put('z');
  EXPECT_EQ(Picture(s.canvas), "    |1F1F1F1F\n  z |1F1F071F");
}

TEST(CanvasTerminalTest, ErasesFillWithSpacesInTheCurrentAttribute) {
  Screen s(4);
  for (const char* row : {"abcd", "efgh", "ijkl"}) s.term.PutRun(row);
  s.term.MoveTo(1, 1);
  s.term.SetAttr(0x40);
  s.term.EraseInLine(0);
  EXPECT_EQ(Picture(s.canvas), "abcd|07070707\ne   |07404040\nijkl|07070707");
  s.term.EraseInLine(1);
  EXPECT_EQ(Picture(s.canvas), "abcd|07070707\n    |40404040\nijkl|07070707");
  s.term.SetAttr(0x20);
  s.term.EraseInDisplay(1);
  EXPECT_EQ(Picture(s.canvas), "    |20202020\n    |20204040\nijkl|07070707");
  // To the end: the rows below go, and come back in the erasing attribute.
  s.term.MoveTo(0, 2);
  s.term.SetAttr(0x30);
  s.term.EraseInDisplay(0);
  s.term.MoveTo(2, 0);
  s.term.Put('m');
  EXPECT_EQ(Picture(s.canvas), "    |20203030\n    |30303030\nm   |30303030");
}

// A run with readable bytes after it goes in one step; it draws what one character at a time
// does, over a row already drawn, from any column, wrapping or not, in insert mode or not.
TEST(CanvasTerminalTest, ARunWithBytesAfterItDrawsOnlyItself) {
  for (const bool insert : {false, true}) {
    for (int col = 0; col < 20; ++col) {
      for (std::size_t n = 1; n <= 26; ++n) {
        for (const std::size_t slack : {0, 3, 7, 16}) {
          Screen fast(20), slow(20);
          for (Screen* s : {&fast, &slow}) {
            s->term.SetAttr(0x1E);
            s->term.PutRun("ABCDEFGHIJKLMNOPQRSTabcdefghijklmnopqrst");
            s->term.MoveTo(0, col);
            s->term.SetAttr(0x4F);
            s->term.SetInsert(insert);
          }
          std::string bytes;
          for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('0' + i % 10);
          const std::string after = bytes + std::string(slack, '#');
          fast.term.PutRun(std::string_view(after).substr(0, n), slack);
          for (char c : bytes) slow.term.Put(static_cast<std::uint8_t>(c));
          ASSERT_EQ(Picture(fast.canvas), Picture(slow.canvas))
              << "column " << col << ", " << n << " characters, " << slack << " after, insert " << insert;
          ASSERT_EQ(fast.term.Col(), slow.term.Col());
          ASSERT_EQ(fast.term.Row(), slow.term.Row());
          ASSERT_EQ(fast.term.WrapPending(), slow.term.WrapPending());
        }
      }
    }
  }
}

TEST(CanvasTerminalTest, TheRowLimitRefusesAMoveOrALineEndPastIt) {
  Screen s(1);  // a million rows of one cell
  s.term.MoveTo(Canvas::kMaxRows - 1, 0);
  EXPECT_FALSE(s.term.Refused());
  EXPECT_EQ(s.canvas.Rows(), 0);  // nothing is drawn there, so nothing is kept
  s.term.NewLine();
  EXPECT_TRUE(s.term.Refused());
  EXPECT_NE(s.term.Error().find("1,000,000 rows"), std::string::npos) << s.term.Error();
  EXPECT_EQ(s.canvas.Rows(), Canvas::kMaxRows);  // the line end drew its own row

  // Refused, the terminal draws nothing more.
  Screen t(80);
  t.term.Put('a');
  t.term.MoveDown(Canvas::kMaxRows);
  EXPECT_TRUE(t.term.Refused());
  t.term.MoveTo(0, 5);
  t.term.PutRun("more");
  t.term.ClearScreen();
  EXPECT_EQ(Picture(t.canvas), "a|07");
}

}  // namespace
}  // namespace tavix
