#include <gtest/gtest.h>

#include "support/dialog_fixture.h"
#include "support/golden_screen.h"

namespace tavix {
namespace {

using testing::kHot;
using testing::kNormal;

class DialogLayoutTest : public testing::DialogFixture {};

TEST_F(DialogLayoutTest, OpeningPictureCellByCell) {
  dir.Write("b.txt", "b");
  dir.Write("a.txt", "a");
  dir.Write("c.pcb", "c");
  dir.MakeDir("sub");
  Snap().Char(27);
  ASSERT_EQ(Run(), "");
  // The frames, labels with their hot letters, the name box, the path line, the Files box
  // with the names column by column, the Dirs/Drives box with "..", the subdirectory and
  // drive C, the scroll bars, and the buttons with OK highlighted.
  EXPECT_TRUE(testing::MatchesGolden(shot, "dialog_opening"));

  // Cursor after the text, shown; pointer moved to row 7, column 40 and shown.
  EXPECT_EQ(cursor.row, 4);
  EXPECT_EQ(cursor.col, 25);
  EXPECT_TRUE(cursor.Visible());
  EXPECT_EQ(lastScan, "*.*");
}

TEST_F(DialogLayoutTest, PointerAndScreenAfterClosing) {
  machine.Video().Char(12, 40) = 'Q';
  Snap().Char(27);
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(machine.Mouse().Row(), 7);
  EXPECT_EQ(machine.Mouse().Col(), 40);
  EXPECT_EQ(machine.Video().Char(12, 40), 'Q');  // the screen as it was before
  EXPECT_EQ(machine.Video().Char(2, 6), 0);
  EXPECT_FALSE(pointerShown);
  EXPECT_FALSE(machine.Mouse().PointerVisible());
}

TEST_F(DialogLayoutTest, DoubleSidedStylesUseDoubleJunctions) {
  for (int style : {2, 3}) {
    backend.Then([&](Machine& m) { shot = m.Video(); }).Char(27);
    std::string spec = "*.*";
    FILEDIALOG(con, -1, spec, kNormal, kHot, field, style, -2, 0, -1, -1, lastScan, pointerShown);
    EXPECT_EQ(Char(21, 6), 199) << style;
    EXPECT_EQ(Char(21, 74), 182) << style;
  }
}

TEST_F(DialogLayoutTest, OddStyleIsTakenAsSingle) {
  backend.Then([&](Machine& m) { shot = m.Video(); }).Char(27);
  std::string spec = "*.*";
  FILEDIALOG(con, -1, spec, kNormal, kHot, field, 9, -2, 0, -1, -1, lastScan, pointerShown);
  EXPECT_EQ(Char(2, 6), 0xDA);
  EXPECT_EQ(Char(21, 6), 0xC3);
}

}  // namespace
}  // namespace tavix
