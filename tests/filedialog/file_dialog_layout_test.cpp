#include <gtest/gtest.h>

#include "support/dialog_fixture.h"

namespace tavix {
namespace {

using testing::kField;
using testing::kHot;
using testing::kNormal;

class DialogLayoutTest : public testing::DialogFixture {};

std::string Repeat(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }
std::string Pad(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

TEST_F(DialogLayoutTest, OpeningPictureCellByCell) {
  dir.Write("b.txt", "b");
  dir.Write("a.txt", "a");
  dir.Write("c.pcb", "c");
  dir.MakeDir("sub");
  Snap().Char(27);
  ASSERT_EQ(Run(), "");

  // Outer frame, single lines, in the normal attribute.
  EXPECT_EQ(Row(2, 6, 74), "\xDA" + Repeat(67, '\xC4') + "\xBF");
  EXPECT_EQ(Row(23, 6, 74), "\xC0" + Repeat(67, '\xC4') + "\xD9");
  for (int r = 3; r <= 20; ++r) {
    EXPECT_EQ(Char(r, 6), 179) << r;
    EXPECT_EQ(Char(r, 74), 179) << r;
  }
  EXPECT_TRUE(testing::RowAttrIs(shot, 2, 6, 74, kNormal));
  EXPECT_TRUE(testing::RowAttrIs(shot, 23, 6, 74, kNormal));
  // Separator with junctions.
  EXPECT_EQ(Row(21, 6, 74), "\xC3" + Repeat(67, '\xC4') + "\xB4");
  EXPECT_TRUE(testing::RowAttrIs(shot, 21, 6, 74, kNormal));

  // Labels and their hot letters.
  EXPECT_EQ(Row(4, 7, 19), "  File Name  ");
  EXPECT_TRUE(testing::RowAttrIs(shot, 4, 9, 13, kNormal));
  EXPECT_EQ(Attr(4, 14), kHot);
  EXPECT_TRUE(testing::RowAttrIs(shot, 4, 15, 17, kNormal));
  EXPECT_EQ(Row(8, 29, 33), "Files");
  EXPECT_EQ(Attr(8, 29), kHot);
  EXPECT_TRUE(testing::RowAttrIs(shot, 8, 30, 33, kNormal));
  EXPECT_EQ(Row(8, 59, 69), "Dirs/Drives");
  EXPECT_EQ(Attr(8, 59), kHot);
  EXPECT_TRUE(testing::RowAttrIs(shot, 8, 60, 69, kNormal));

  // File Name box: frame, the text in the field attribute, blanks after it.
  EXPECT_EQ(Row(3, 20, 71), "\xDA" + Repeat(50, '\xC4') + "\xBF");
  EXPECT_EQ(Row(5, 20, 71), "\xC0" + Repeat(50, '\xC4') + "\xD9");
  EXPECT_EQ(Row(4, 20, 71), "\xB3 *.*" + Repeat(46, ' ') + "\xB3");
  EXPECT_EQ(Attr(4, 21), kNormal);
  EXPECT_TRUE(testing::RowAttrIs(shot, 4, 22, 24, kField));
  EXPECT_TRUE(testing::RowAttrIs(shot, 4, 25, 71, kNormal));

  // Path line and the blanks after it.
  const std::string path = DosDir();
  const int end = 9 + static_cast<int>(path.size());
  EXPECT_EQ(Row(7, 9, end + 19), path + Repeat(20, ' '));
  EXPECT_TRUE(testing::RowAttrIs(shot, 7, 9, end + 19, kNormal));

  // Files box: frame, sorted names column by column, scroll bar on its bottom edge.
  EXPECT_EQ(Row(9, 8, 53), "\xDA" + Repeat(44, '\xC4') + "\xBF");
  EXPECT_EQ(Row(20, 8, 53), "\xC0\x1B\xB2" + Repeat(41, '\xB0') + "\x1A\xD9");
  EXPECT_TRUE(testing::RowAttrIs(shot, 20, 8, 53, kNormal));
  EXPECT_EQ(Row(10, 8, 53), "\xB3 " + Pad("A.TXT", 43) + "\xB3");
  EXPECT_EQ(Row(11, 10, 21), "B.TXT       ");
  EXPECT_EQ(Row(12, 10, 21), "C.PCB       ");
  EXPECT_EQ(Row(13, 9, 52), Repeat(44, ' '));
  for (int r = 10; r <= 19; ++r) EXPECT_TRUE(testing::RowAttrIs(shot, r, 9, 52, kNormal)) << r;

  // Dirs/Drives box: "..", the subdirectory, drive C; the scroll bar on its right edge.
  EXPECT_EQ(Row(9, 56, 72), "\xDA" + Repeat(15, '\xC4') + "\xBF");
  EXPECT_EQ(Row(10, 56, 72), "\xB3 " + Pad("..", 14) + "\x18");
  EXPECT_EQ(Row(11, 57, 72), " " + Pad("SUB", 14) + "\xB2");
  EXPECT_EQ(Row(12, 57, 72), " " + Pad("[-C-]", 14) + "\xB0");
  EXPECT_EQ(Row(13, 57, 71), Repeat(15, ' '));
  for (int r = 13; r <= 18; ++r) EXPECT_EQ(Char(r, 72), 0xB0) << r;
  EXPECT_EQ(Char(19, 72), 0x19);
  EXPECT_EQ(Row(20, 56, 72), "\xC0" + Repeat(15, '\xC4') + "\xD9");
  for (int r = 9; r <= 20; ++r) EXPECT_TRUE(testing::RowAttrIs(shot, r, 56, 72, kNormal)) << r;

  // Buttons, OK highlighted.
  EXPECT_EQ(Row(22, 7, 73), Repeat(12, ' ') + "< OK >" + Repeat(10, ' ') + "< CANCEL >" +
                                Repeat(10, ' ') + "< HELP >" + Repeat(11, ' '));
  EXPECT_EQ(HotButton(), "OK");
  EXPECT_TRUE(testing::RowAttrIs(shot, 22, 20, 23, kNormal));
  EXPECT_TRUE(testing::RowAttrIs(shot, 22, 35, 62, kNormal));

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
