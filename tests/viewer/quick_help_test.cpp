#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "support/viewer_fixture.h"

namespace tavix {
namespace {

class QuickHelpTest : public testing::ViewerFixture {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "@X1ELine number " + std::to_string(i) + " of the help test document.\r\n";
    dir.Write("DOC", text);
  }
  // Checks the window's cells for one colour scheme.
  void ExpectWindow(std::uint8_t frame, std::uint8_t title, std::uint8_t textAttr, std::uint8_t credits) {
    EXPECT_EQ(machine.Video().Char(2, 14), 213);   // ╒
    EXPECT_EQ(machine.Video().Char(2, 67), 184);   // ╕
    EXPECT_EQ(machine.Video().Char(22, 14), 212);  // ╘
    EXPECT_EQ(machine.Video().Char(12, 14), 179);  // │
    EXPECT_EQ(machine.Video().Char(2, 30), 205);   // ═
    EXPECT_EQ(Attr(2, 14), frame);
    EXPECT_EQ(Row(2, 15, 26), "[Quick Help]");
    EXPECT_EQ(Attr(2, 15), frame);  // the brackets stay in the frame attribute
    EXPECT_EQ(Attr(2, 16), title);
    EXPECT_EQ(Row(3, 16, 49), "Cursor control keys to change view");
    EXPECT_EQ(Row(4, 16, 56), "Mouse wheel         to scroll three lines");
    EXPECT_EQ(Row(9, 16, 61), "Press  ] [ :n :p    to view next/previous file");
    EXPECT_EQ(Row(10, 16, 63), "Press  / n N        to find text, next, previous");
    EXPECT_EQ(Row(13, 16, 65), "Press  Q            to exit without screen restore");
    EXPECT_EQ(Row(15, 16, 60), "(Q) on status line  indicates @QOFF@ in force");
    EXPECT_EQ(Attr(3, 16), textAttr);
    EXPECT_EQ(Attr(16, 16), frame);  // row 16 holds only the cleared interior
    EXPECT_EQ(Row(16, 15, 66), std::string(52, ' '));
    for (int r = 17; r <= 21; ++r) EXPECT_EQ(Attr(r, 16), credits) << "row " << r;
    // The grey shadow to the lower left keeps the characters below it.
    EXPECT_EQ(Attr(10, 12), 0x08);
    EXPECT_EQ(Attr(23, 12), 0x08);
    EXPECT_EQ(Row(10, 12, 13), " 9");
  }
};

TEST_F(QuickHelpTest, ColourWindowAndOnlyEscClosesIt) {
  VideoPage before;
  backend.Then([&](Machine& m) { before = m.Video(); });
  backend.Char('h').Char(13).Char(' ').Char('q').Ext(scan::kDown).Then([&](Machine&) {
    ExpectWindow(0x4E, 0x4B, 0x4F, 0x4A);
    EXPECT_EQ(Row(25, 11, 11), "H");
  });
  backend.Key(KeyForChar(27)).Then([&](Machine& m) {
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(testing::RowText(m.Video(), r), testing::RowText(before, r)) << r;
    EXPECT_EQ(program.View().first, 1);
  });
  Run("DOC");
}

TEST_F(QuickHelpTest, MonoWindowAndTheQuestionMarkAndF1) {
  backend.Char('m').Char('?').Then([&](Machine&) { ExpectWindow(0x70, 0x70, 0x70, 0x7A); });
  backend.Key(KeyForChar(27)).Char('m').Char('h').Then([&](Machine&) { ExpectWindow(0x4E, 0x4B, 0x4F, 0x4A); });
  backend.Key(KeyForChar(27)).Ext(scan::kF1).Then([&](Machine&) { ExpectWindow(0x4E, 0x4B, 0x4F, 0x4A); });
  backend.Key(KeyForChar(27));
  Run("DOC");
  EXPECT_TRUE(backend.Sounds().empty());
}

TEST_F(QuickHelpTest, ClicksWhileOpenStayPendingForTheViewLoop) {
  int opened = 0;
  backend.Click(25, 32).Then([&](Machine&) { opened += Row(2, 15, 26) == "[Quick Help]"; });
  backend.Click(25, 30);  // the H of the status line again: not read by the window
  backend.Key(KeyForChar(27)).Then([&](Machine&) { opened += Row(2, 15, 26) == "[Quick Help]"; });
  Run("DOC");
  EXPECT_EQ(opened, 2);  // the pending click came back at the H column and opened it again
}

}  // namespace
}  // namespace tavix
