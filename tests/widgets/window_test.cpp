/*
 * Checks how WINDOW and DWINDOW3 draw a framed box: frame, title, shadow and the stepwise growth
 * called explode. WINDOW draws on the machine's page and DWINDOW3 into a separate image, and both
 * clear one-shot settings in what the caller passed. The fixture fills the page with grey 'x'
 * cells, so a cell that drawing left alone can be told from one it touched. SnapshotBackend keeps
 * a copy of the page at each presentation, which lets the growth tests look at intermediate steps
 * after the call has returned.
 */
#include "widgets/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "scripted/scripted_backend.h"
#include "support/golden_screen.h"
#include "support/null_dos.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

using testing::RowAttrIs;
using testing::RowText;

// Keeps the page as it was each time it reached the display.
class SnapshotBackend : public ScriptedBackend {
 public:
  // The page is stored by value, since later steps draw over the same one.
  void Present(Machine& machine) override {
    ScriptedBackend::Present(machine);
    shown.push_back(machine.Video());
  }
  std::vector<VideoPage> shown;
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() { FillText(); }
  // Also called between drawings within one test, to remove the previous box and its shadow.
  void FillText() {
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) Page().Char(r, c) = 'x', Page().Attr(r, c) = 0x07;
  }
  VideoPage& Page() { return machine.Video(); }

  testing::NullDos dos;
  SnapshotBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
};

// The coordinates are the interior; the frame lies one cell outside on each side. The background
// fills the high half of the attribute: 4 * 16 + 14 = 0x4E.
WindowSettings Box(int top, int left, int bottom, int right) {
  WindowSettings s;
  s.top = top, s.left = left, s.bottom = bottom, s.right = right;
  s.foreground = 14, s.background = 4;  // 0x4E
  return s;
}

TEST_F(WindowTest, FramedTitledBoxWithGreyShadowOverText) {
  WindowSettings s = Box(5, 10, 7, 30);
  s.style = 4, s.shadow = -2, s.titleColour = 11, s.title = "Hi";
  WINDOW(con, s);
  // The double-topped frame in 4Eh with "[Hi]" in its own colour, and the shadow darkening
  // the text beside and below, one row down and two columns over.
  EXPECT_TRUE(testing::MatchesGolden(Page(), "window_titled_shadow"));

  EXPECT_FALSE(machine.GetCursor().Visible());
  // Title, shadow and explode are used up by the call while the style stays, so settings used
  // again must have those three set anew.
  EXPECT_EQ(s.title, "");
  EXPECT_EQ(s.shadow, 0);
  EXPECT_EQ(s.explode, 0);
  EXPECT_EQ(s.style, 4);
}

TEST_F(WindowTest, ShadowKinds) {
  struct Cell {
    int row, col;
  };
  // A shadow is the frame's rectangle moved one row down and two columns sideways, less what the
  // box covers. Rows 4..8 by columns 9..31 become rows 5..9 by columns 7..29 on the left, or
  // 11..33 on the right. The cells in "out" sit just past those edges.
  struct Case {
    int shadow;
    std::uint8_t attr;
    bool shade;
    std::vector<Cell> in, out;
  } cases[] = {
      // Box interior 5..7 x 10..30: frame rows 4..8, columns 9..31.
      {-1, 0x00, false, {{5, 7}, {8, 8}, {9, 7}, {9, 29}}, {{4, 7}, {9, 30}, {5, 6}, {10, 7}}},
      {-3, 0x08, false, {{5, 32}, {9, 33}, {9, 11}, {7, 33}}, {{4, 32}, {9, 10}, {5, 34}, {10, 33}}},
      {0x70, 0x70, true, {{5, 7}, {8, 8}, {9, 7}, {9, 29}}, {{4, 7}, {9, 30}, {5, 6}, {10, 7}}},
      {-9, 0x08, false, {{5, 32}, {9, 33}}, {{5, 7}, {9, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shadow);
    FillText();
    // Built afresh for each case, because WINDOW resets the shadow to 0.
    WindowSettings s = Box(5, 10, 7, 30);
    s.shadow = c.shadow;
    WINDOW(con, s);
    for (Cell in : c.in) {
      EXPECT_EQ(Page().Attr(in.row, in.col), c.attr) << in.row << "," << in.col;
      EXPECT_EQ(Page().Char(in.row, in.col), c.shade ? 0xB0 : 'x') << in.row << "," << in.col;
    }
    for (Cell out : c.out) {
      EXPECT_EQ(Page().Attr(out.row, out.col), 0x07) << out.row << "," << out.col;
      EXPECT_EQ(Page().Char(out.row, out.col), 'x') << out.row << "," << out.col;
    }
  }
}

TEST_F(WindowTest, TitleIsShownOnlyWhenItFitsWhole) {
  // The interior is columns 10 to 20. Eight characters and two brackets take 10 to 19, leaving one
  // line character before the corner; a ninth drops the whole title. Colour 20 is 16 + 4, so blink
  // adds 0x80 to 0x44 and gives 0xC4.
  struct Case {
    std::string title;
    int titleColour;
    std::string top;  // row 4, columns 9..21
    std::uint8_t titleAttr;
  } cases[] = {
      {"ABCDEFGH", -1, "\xDA[ABCDEFGH]\xC4\xBF", 0x4E},  // right-left-2 characters: "]" on right-1
      {"ABCDEFGHI", 11, "\xDA" + std::string(11, '\xC4') + "\xBF", 0x4E},
      {"AB", 0x2F, "\xDA[AB]" + std::string(7, '\xC4') + "\xBF", 0x2F},  // 32 or more: the byte
      {"AB", 20, "\xDA[AB]" + std::string(7, '\xC4') + "\xBF", 0xC4},    // blinking foreground
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WindowSettings s = Box(5, 10, 6, 20);
    s.title = c.title, s.titleColour = c.titleColour;
    WINDOW(con, s);
    EXPECT_EQ(RowText(Page(), 4, 9, 21), c.top);
    // Column 11 is the title's first character; the corner and the opening bracket keep the
    // frame's colour.
    EXPECT_TRUE(RowAttrIs(Page(), 4, 11, 11, c.titleAttr));
    EXPECT_TRUE(RowAttrIs(Page(), 4, 9, 10, 0x4E));
  }
}

TEST_F(WindowTest, StyleOutsideTheFramesDrawsABlankBoxAndIsReset) {
  WindowSettings s = Box(10, 20, 10, 24);
  // An unknown style still clears the frame cells in the box colour, so one interior row blanks
  // rows 9 to 11.
  s.style = 5;
  WINDOW(con, s);
  EXPECT_EQ(s.style, 0);
  for (int r = 9; r <= 11; ++r) {
    EXPECT_EQ(RowText(Page(), r, 19, 25), std::string(7, ' '));
    EXPECT_TRUE(RowAttrIs(Page(), r, 19, 25, 0x4E));
  }
  EXPECT_EQ(RowText(Page(), 12, 18, 26), std::string(9, 'x'));
}

TEST_F(WindowTest, ExplodeShowsEveryGrowthStepAfterAPause) {
  WindowSettings s = QuickHelpWindow(true);
  s.explode = 2;
  WINDOW(con, s);

  // Columns grow three a side per step from 41/40, rows one a side from 14/13.
  ASSERT_EQ(backend.shown.size(), 9u);
  // Each of the nine steps waits for as many retraces as explode says, here 2.
  EXPECT_EQ(backend.Now(), 9 * 2 * Machine::kRetrace);
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    const VideoPage& p = backend.shown[static_cast<std::size_t>(k - 1)];
    // The sides stop at the final box. Step 9 would put the left side at 41 - 27 = 14 and is held
    // at 15, while the rows are already full at step 8.
    const int l = std::max(41 - 3 * k, 15), r = std::min(40 + 3 * k, 66);
    const int t = std::max(14 - k, 6), b = std::min(13 + k, 21);
    EXPECT_EQ(p.Char(t - 1, l - 1), 0xD5);
    EXPECT_EQ(p.Char(t - 1, r + 1), 0xB8);
    EXPECT_EQ(p.Char(b + 1, l - 1), 0xD4);
    EXPECT_EQ(p.Char(b + 1, r + 1), 0xBE);
    EXPECT_EQ(p.Attr(b + 2, l - 3), 0x08);  // each step has its shadow
    // The title needs a box of 13 columns or more: from the third step on.
    EXPECT_EQ(p.Char(t - 1, l) == '[', k >= 3);
  }
  EXPECT_EQ(RowText(Page(), 5, 14, 67), "\xD5[Quick Help]" + std::string(40, '\xCD') + "\xB8");
  EXPECT_EQ(s.explode, 0);
}

TEST_F(WindowTest, ExplodeWithoutPauseEndsWithTheSamePicture) {
  WindowSettings grown = QuickHelpWindow(true), once = QuickHelpWindow(true);
  once.explode = 0;
  // A negative explode neither waits nor presents, so no snapshot is taken and the clock stays at
  // 0.
  WINDOW(con, grown);  // explode -1
  EXPECT_TRUE(backend.shown.empty());
  EXPECT_EQ(backend.Now(), Machine::Nanos{0});
  const VideoPage afterGrowing = Page();
  // Both boxes must start from the same background for the whole pages to compare equal.
  FillText();
  WINDOW(con, once);
  EXPECT_EQ(Page(), afterGrowing);
}

TEST_F(WindowTest, OneRowBoxGrowsOnlySideways) {
  WindowSettings s = Box(10, 20, 10, 40);
  s.explode = 1;
  WINDOW(con, s);
  ASSERT_EQ(backend.shown.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    const VideoPage& p = backend.shown[static_cast<std::size_t>(k - 1)];
    // The left side runs 27, 24, 21 and then stops at 20 instead of 18, hence four steps.
    const int l = std::max(30 - 3 * k, 20);
    EXPECT_EQ(p.Char(9, l - 1), 0xDA) << k;
    EXPECT_EQ(p.Char(10, l - 1), 0xB3) << k;
    EXPECT_EQ(p.Char(11, l - 1), 0xC0) << k;
    EXPECT_EQ(RowText(p, 8, 1, 80), std::string(80, 'x')) << k;
    EXPECT_EQ(RowText(p, 12, 1, 80), std::string(80, 'x')) << k;
  }
}

TEST_F(WindowTest, DWINDOW3DrawsIntoTheImageOnly) {
  ScreenImage image;
  BlankImage(image, 0x07);
  const VideoPage screenBefore = Page();
  // Slots 1 to 4 are top, left, bottom and right, slot 5 the style, 8 explode, 9 the shadow and 10
  // the title colour.
  WindowDescriptor d{0, 5, 10, 6, 20, 2, 15, 1, 3, -1, 40, 0, -1, 0, 0};
  std::string title = "AB";
  DWINDOW3(image, d, title);
  EXPECT_EQ(Page(), screenBefore);
  EXPECT_EQ(RowText(image, 4, 9, 21), "\xC9[AB]" + std::string(7, '\xCD') + "\xBB");
  // WINDOW takes a title colour of 32 or more as the finished attribute; here 40 is still combined
  // with background 1.
  EXPECT_TRUE(RowAttrIs(image, 4, 11, 12, MakeAttr(40, 1)));  // always on the background
  EXPECT_EQ(RowText(image, 7, 9, 21), "\xC8" + std::string(11, '\xCD') + "\xBC");
  EXPECT_TRUE(RowAttrIs(image, 8, 7, 19, 0x00));
  EXPECT_EQ(d[8], 0);
  EXPECT_EQ(d[9], 0);
  EXPECT_EQ(title, "");

  // Style 7 has no frame, so the slot is reset to 0 and the border comes out blank.
  WindowDescriptor blank{0, 5, 10, 5, 12, 7, 15, 1, 0, 0, -1, 0, -1, 0, 0};
  DWINDOW3(image, blank, title);
  EXPECT_EQ(blank[5], 0);
  EXPECT_EQ(RowText(image, 4, 9, 13), std::string(5, ' '));
}

}  // namespace
}  // namespace tavix
