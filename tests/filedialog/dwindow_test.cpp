/*
 * Checks the window drawn by DWINDOW and the trimming done by STRIP. Windows are drawn into a
 * ScreenImage filled with text, so that painted, shaded and untouched cells can be told apart. The
 * drawing arguments travel in a Drawn, because DWINDOW changes several of them and the tests check
 * those changes too.
 */
#include "filedialog/dwindow.h"

#include <gtest/gtest.h>

#include <string>

#include "filedialog/strip.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

using namespace std::string_literals;
using testing::RowAttrIs;
using testing::RowText;

ScreenImage TextImage() {
  ScreenImage image;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) image.Char(r, c) = 'x', image.Attr(r, c) = 0x07;
  return image;
}

struct Drawn {
  ScreenImage image = TextImage();
  int style, explode, shadow;
  std::string title;
};

Drawn Draw(int style, int explode, int shadow, int titleColour, std::string title) {
  Drawn d{TextImage(), style, explode, shadow, std::move(title)};
  DWINDOW(d.image, 3, 7, 22, 73, d.style, 11, 1, d.explode, d.shadow, titleColour, d.title);
  return d;
}

// The inner area 3,7 to 22,73 gets its frame one cell outside, on rows 2 and 23 and columns 6 and
// 74. Shadow -2 falls to the left and below: columns 4 and 5 from row 3, and row 24 from column 4
// to 72, where the text stays and only its colour changes.
TEST(DwindowTest, PanelWithTitleAndShadowIntoTheImage) {
  const Drawn d = Draw(2, 5, -2, 14, "Open");
  EXPECT_EQ(RowText(d.image, 2, 6, 74), "\xC9[Open]" + std::string(61, '\xCD') + "\xBB");
  EXPECT_TRUE(RowAttrIs(d.image, 2, 8, 11, MakeAttr(14, 1)));
  EXPECT_TRUE(RowAttrIs(d.image, 2, 12, 74, 0x1B));
  EXPECT_EQ(RowText(d.image, 12, 6, 74), "\xBA" + std::string(67, ' ') + "\xBA");
  EXPECT_EQ(RowText(d.image, 23, 6, 74), "\xC8" + std::string(67, '\xCD') + "\xBC");
  EXPECT_TRUE(RowAttrIs(d.image, 24, 4, 72, 0x08));
  EXPECT_EQ(RowText(d.image, 24, 4, 72), std::string(69, 'x'));
  EXPECT_TRUE(RowAttrIs(d.image, 3, 4, 5, 0x08));
  EXPECT_TRUE(RowAttrIs(d.image, 2, 4, 5, 0x07));
  EXPECT_EQ(d.title, "");
  EXPECT_EQ(d.explode, 0);
  EXPECT_EQ(d.shadow, 0);
  EXPECT_EQ(d.style, 2);
}

// Explode 0 and -1 take different routes, growing or drawing once, and must end in equal images.
TEST(DwindowTest, GrowingAndSingleDrawingLeaveTheSamePicture) {
  const Drawn grown = Draw(1, 0, 0x70, 0, "Files");
  const Drawn once = Draw(1, -1, 0x70, 0, "Files");
  EXPECT_EQ(grown.image, once.image);
  EXPECT_EQ(RowText(once.image, 24, 4, 72), std::string(69, '\xB0'));  // shade characters
  EXPECT_EQ(grown.shadow, 0);
}

TEST(DwindowTest, StyleOutsideTheFramesIsBlankAndReset) {
  const Drawn d = Draw(7, -1, 0, -1, "");
  EXPECT_EQ(d.style, 0);
  EXPECT_EQ(RowText(d.image, 2, 6, 74), std::string(69, ' '));
  EXPECT_EQ(RowText(d.image, 23, 6, 74), std::string(69, ' '));
  EXPECT_TRUE(RowAttrIs(d.image, 23, 6, 74, 0x1B));
}

// The s suffix keeps the embedded zero bytes, at which a plain literal would end.
TEST(StripTest, TrimsControlsAndBlanksAtBothEndsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" \t\0 "s, ""},
      {"\t  two  words \r\n"s, "two  words"},
      {"\0name"s, "name"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    STRIP(text);
    EXPECT_EQ(text, c.out);
  }
}

}  // namespace
}  // namespace tavix
