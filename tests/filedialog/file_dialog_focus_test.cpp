#include <gtest/gtest.h>

#include <vector>

#include "support/dialog_fixture.h"

namespace tavix {
namespace {

using testing::kField;
using testing::kHot;
using testing::kNormal;

class DialogFocusTest : public testing::DialogFixture {
 protected:
  struct Seen {
    std::string button;
    int row, col;
    bool operator==(const Seen&) const = default;
  };
  // Records the highlighted button and the cursor at the next poll.
  void Look() {
    backend.Then([this](Machine& m) {
      shot = m.Video();
      seen.push_back({HotButton(), m.GetCursor().row, m.GetCursor().col});
    });
  }
  std::vector<Seen> seen;
};

TEST_F(DialogFocusTest, TabShiftTabAndHotKeysMoveTheFocus) {
  for (int i = 0; i < 6; ++i) backend.Char(9), Look();
  backend.Ext(15), Look();
  backend.Key(AltKeyFor('F')), Look();
  backend.Key(AltKeyFor('D')), Look();
  backend.Key(AltKeyFor('N')), Look();
  backend.Char(27);
  ASSERT_EQ(Run(), "");
  const std::vector<Seen> expected = {{"OK", 10, 10},   {"OK", 10, 58}, {"OK", 22, 21},   {"CANCEL", 22, 37},
                                      {"HELP", 22, 57}, {"OK", 4, 25},  {"HELP", 22, 57}, {"OK", 10, 10},
                                      {"OK", 10, 58},   {"OK", 4, 25}};
  EXPECT_EQ(seen, expected);
}

TEST_F(DialogFocusTest, AButtonClickFirstTakesTheFocusThenActs) {
  backend.Click(22, 20), Look();
  backend.Click(22, 22);
  EXPECT_EQ(Run("README.TXT"), "README.TXT");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Seen{"OK", 22, 21}));
}

TEST_F(DialogFocusTest, CancelClickedTwiceGivesEmpty) {
  backend.Click(22, 40), Look();
  backend.Click(22, 44);
  EXPECT_EQ(Run("README.TXT"), "");
  EXPECT_EQ(seen.at(0), (Seen{"CANCEL", 22, 37}));
}

TEST_F(DialogFocusTest, ClicksOnTheBoxesAndOnNothing) {
  backend.Click(3, 40), Look();            // a frame: nothing
  backend.Click(11, 60).Char(27), Look();  // the Dirs/Drives list opens and is left
  backend.Click(4, 50), Look();
  backend.Char(27);
  ASSERT_EQ(Run(), "");
  const std::vector<Seen> expected = {{"OK", 4, 25}, {"OK", 10, 58}, {"OK", 4, 25}};
  EXPECT_EQ(seen, expected);
}

// A notch moves a list's highlight three entries; the wheel over a list opens it first, and
// elsewhere it does nothing.
TEST_F(DialogFocusTest, TheWheelOverAListOpensItAndMovesItsHighlight) {
  for (int i = 1; i <= 12; ++i) dir.Write("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".TXT", "");
  backend.Wheel(4, 40, 3), Look();  // over the File Name box
  backend.Wheel(12, 30, 3).Wheel(12, 30, -1);
  backend.Char(13);
  EXPECT_EQ(Run(), "F07.TXT");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Seen{"OK", 4, 25}));
}

TEST_F(DialogFocusTest, EnterOnAPatternOrNothingSoundsToneOne) {
  backend.Char(13).Char(27);
  ASSERT_EQ(Run(), "");
  ASSERT_EQ(backend.Sounds().size(), 1u);
  EXPECT_EQ(backend.Sounds()[0].hz, std::vector<int>{100});
  backend.Char(13).Char(27);
  ASSERT_EQ(Run(""), "");
  EXPECT_EQ(backend.Sounds().size(), 2u);
}

TEST_F(DialogFocusTest, EnterOnCancelAndOnHelp) {
  backend.Ext(15).Char(13), Look();  // HELP: the help screen, closed by the next key
  backend.Char('x').After(std::chrono::milliseconds(100)), Look();
  backend.Ext(15).Char(13);  // CANCEL
  EXPECT_EQ(Run("README.TXT"), "");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Seen{"", 22, 40}));
  EXPECT_EQ(seen[1], (Seen{"HELP", 22, 57}));
}

TEST_F(DialogFocusTest, HelpScreenCoversTheBoxesAndGivesThePictureBack) {
  const std::string spec = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJK";  // 47
  VideoPage before{}, help{};
  Cursor helpCursor{};
  std::pair<int, int> helpPointer;
  backend.Then([&](Machine& m) { before = m.Video(); });
  backend.Ext(59);
  backend.Then([&](Machine& m) {
    help = m.Video();
    helpCursor = m.GetCursor();
    helpPointer = {m.Mouse().Row(), m.Mouse().Col()};
  });
  backend.Click(5, 5);  // anywhere closes it
  Snap().Char(27);
  ASSERT_EQ(Run(spec), "");
  EXPECT_EQ(shot, before);

  auto row = [&](int r, int from, int to) { return testing::RowText(help, r, from, to); };
  EXPECT_EQ(row(4, 22, 66), "Enter a filespec here or TAB for the next box");
  EXPECT_TRUE(testing::RowAttrIs(help, 4, 22, 66, kHot));
  EXPECT_EQ(row(4, 67, 68), "JK");
  EXPECT_TRUE(testing::RowAttrIs(help, 4, 67, 68, kField));
  const char* left[] = {"Files are displayed here.  You may use the",
                        "mouse, the  scroll bar  or arrow  keys  to",
                        "highlight  the desired  file.  Press Enter",
                        "to select  the highlighted  file and exit.",
                        "Press TAB  to select  the highlighed  file",
                        "and move to the next button,  or Shift+TAB",
                        "to move to the previous box. Press the ESC",
                        "key to abort and exit.",
                        "",
                        "  Press TAB to cycle through the boxes."};
  const char* right[] = {"Directories and", "all drives will", "appear here.Use", "The mouse,  the", "scroll bars, or",
                         "the  arrow keys", "to move the hi-", "lite. To select", "a DIR or drive,", "press Enter."};
  for (int i = 0; i < 10; ++i) {
    std::string l = left[i], r = right[i];
    const int ln = static_cast<int>(l.size()), rn = static_cast<int>(r.size());
    EXPECT_EQ(row(10 + i, 9, 52), " " + l + std::string(static_cast<std::size_t>(43 - ln), ' ')) << i;
    if (ln > 0) {
      EXPECT_TRUE(testing::RowAttrIs(help, 10 + i, 10, 9 + ln, kHot)) << i;
    }
    EXPECT_TRUE(testing::RowAttrIs(help, 10 + i, 10 + ln, 52, kNormal)) << i;
    EXPECT_EQ(row(10 + i, 57, 71), r + std::string(static_cast<std::size_t>(15 - rn), ' ')) << i;
    EXPECT_TRUE(testing::RowAttrIs(help, 10 + i, 57, 56 + rn, kHot)) << i;
  }
  EXPECT_EQ(row(22, 9, 68), std::string(29, ' ') + "< OK >" + std::string(25, ' '));
  EXPECT_EQ(help.Attr(22, 38), kHot);
  EXPECT_EQ(help.Attr(22, 43), kHot);
  EXPECT_TRUE(testing::RowAttrIs(help, 22, 39, 42, kNormal));
  EXPECT_TRUE(testing::RowAttrIs(help, 22, 9, 37, kNormal));
  EXPECT_EQ(helpCursor.row, 22);
  EXPECT_EQ(helpCursor.col, 40);
  EXPECT_TRUE(helpCursor.Visible());
  EXPECT_EQ(helpPointer, std::make_pair(22, 40));
}

}  // namespace
}  // namespace tavix
