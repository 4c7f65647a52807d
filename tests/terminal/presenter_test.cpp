#include "terminal/presenter.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "scripted/scripted_backend.h"
#include "support/case_name.h"
#include "support/null_dos.h"
#include "terminal/model_terminal.h"

namespace tavix {
namespace {

using testing::ModelTerminal;

constexpr Cursor kHidden{1, 1, 0x20, 0};

VideoPage Blank(std::uint8_t attr = 0x07) {
  VideoPage p;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) p.Char(r, c) = ' ', p.Attr(r, c) = attr;
  return p;
}

void Text(VideoPage& p, int row, int col, std::string_view s, std::uint8_t attr) {
  for (char ch : s) p.Char(row, col) = static_cast<std::uint8_t>(ch), p.Attr(row, col++) = attr;
}

// What the user sees: code 0 shows as a space.
VideoPage Seen(VideoPage p) {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      if (p.Char(r, c) == 0) p.Char(r, c) = ' ';
  return p;
}

// A presenter that has already drawn a blank page with the cursor hidden, and the model
// terminal it draws on.
struct PresenterTest : ::testing::Test {
  PresenterTest() { term.Write(presenter.Present(page, {}, kHidden)); }
  std::string Present(std::span<const ScrollHint> hints = {}, const Cursor& cursor = kHidden) {
    std::string out = presenter.Present(page, hints, cursor);
    term.Write(out);
    return out;
  }
  Presenter presenter;
  VideoPage page = Blank();
  ModelTerminal term;
};

TEST_F(PresenterTest, SmallChangesSendOnlyTheDifference) {
  EXPECT_EQ(Present(), "");
  struct Step {
    int row, col;
    const char* text;
    std::uint8_t attr;
    const char* bytes;
  };
  const Step steps[] = {
      {5, 10, "X", 0x07, "\x1b[5;10HX"},
      {5, 11, "YZ", 0x1E, "\x1b[93;44mYZ"},                        // yellow on blue, right after the X
      {5, 13, "a", 0x9E, "\x1b[5ma"},                              // blink added alone
      {5, 14, "b", 0x1E, "\x1b[0;93;44mb"},                        // blink off needs a reset
      {5, 15, "c", 0x14, "\x1b[31mc"},                             // only the foreground changes
      {7, 1, "\xb0\xdb", 0x14, "\r\n\n\xe2\x96\x91\xe2\x96\x88"},  // down by line feeds
      {9, 80, "e", 0x14, "\x1b[9;80He"},
  };
  for (const Step& s : steps) {
    Text(page, s.row, s.col, s.text, s.attr);
    EXPECT_EQ(Present(), s.bytes) << s.text;
    EXPECT_EQ(Present(), "");
  }
  EXPECT_EQ(term.Page(), Seen(page));
}

TEST_F(PresenterTest, ShortGapsAreRewrittenAndLongOnesSkipped) {
  Text(page, 3, 1, "A", 0x07);
  Text(page, 3, 4, "B", 0x07);
  Text(page, 3, 20, "C", 0x07);
  EXPECT_EQ(Present(), "\x1b[3HA  B\x1b[15CC");
  EXPECT_EQ(term.Page(), Seen(page));
}

TEST_F(PresenterTest, RunsOfBlanksAreErasedInTheirColour) {
  struct Step {
    const char* what;
    int row;
    std::uint8_t tailAttr;
    int from, to;  // the blank run
    std::string bytes;
  };
  const Step steps[] = {
      {"tail", 3, 0x1E, 3, 80, "\x1b[3Hab\x1b[93;44m\x1b[K"},
      {"blinking tail", 4, 0x9E, 3, 80, "\r\n\x1b[37;40mab\x1b[93;44;5m" + std::string(78, ' ')},
      {"short tail", 5, 0x1E, 78, 80, "\r\n\x1b[0;37;40mab\x1b[75C\x1b[93;44m   "},
      {"inner run", 6, 0x1E, 3, 30, "\r\n\x1b[37;40mab\x1b[93;44m\x1b[28X\x1b[28C\x1b[37;40mcd"},
      {"short inner run", 7, 0x1E, 3, 10, "\r\nab\x1b[93;44m        \x1b[37;40mcd"},
  };
  for (const Step& s : steps) {
    Text(page, s.row, 1, "ab", 0x07);
    for (int c = s.from; c <= s.to; ++c) page.Char(s.row, c) = c % 2 ? ' ' : 0, page.Attr(s.row, c) = s.tailAttr;
    if (s.to < kScreenCols) Text(page, s.row, s.to + 1, "cd", 0x07);
    EXPECT_EQ(Present(), s.bytes) << s.what;
    EXPECT_EQ(Present(), "") << s.what;
    EXPECT_EQ(term.Page(), Seen(page)) << s.what;
  }
}

TEST(Presenter, FirstPictureClearsInItsMainColour) {
  Presenter p;
  VideoPage page = Blank(0x1E);
  Text(page, 10, 1, "hello", 0x1E);
  EXPECT_EQ(p.Present(page, {}, kHidden), "\x1b[0;93;44m\x1b[2J\x1b[10Hhello\x1b[?25l");
}

TEST(Presenter, TruecolorSendsTheVgaPalette) {
  Presenter p({.truecolor = true});
  VideoPage page = Blank();
  p.Present(page, {}, kHidden);
  page.Attr(1, 1) = 0x1E;
  EXPECT_EQ(p.Present(page, {}, kHidden), "\x1b[H\x1b[38;2;255;255;85;48;2;0;0;170m ");
  ModelTerminal term;
  term.Write(p.Present(Blank(0x46), {}, kHidden));
  EXPECT_EQ(term.Page(), Blank(0x46));
}

VideoPage Numbered() {
  VideoPage p = Blank();
  for (int r = 1; r <= kScreenRows; ++r) Text(p, r, 1, "line " + std::to_string(r * 37), static_cast<std::uint8_t>(r));
  return p;
}

// The region is set once and stays; one line moves with a line feed at its bottom or a
// reverse one at its top, which leave the cursor on the row to draw.
TEST_F(PresenterTest, ScrollHintsMoveRowsWithTheScrollRegion) {
  page = Numbered();
  Present();
  const std::pair<int, std::string> steps[] = {
      {1, "\x1b[2;24r\x1b[24H\n"}, {1, "\r\n"}, {-1, "\x1b[2H\x1bM"}, {-2, "\x1b[2T"}, {3, "\x1b[3S"}};
  for (const auto& [lines, scroll] : steps) {
    VideoPage before = page;
    for (int r = 2; r <= 24; ++r) {
      const int from = r + lines;
      for (int c = 1; c <= kScreenCols; ++c) {
        const bool inside = from >= 2 && from <= 24;
        page.Char(r, c) = inside ? before.Char(from, c) : 'n';
        page.Attr(r, c) = inside ? before.Attr(from, c) : 0x70;
      }
    }
    const ScrollHint hint{2, 24, lines};
    const std::string out = Present({&hint, 1});
    EXPECT_EQ(out.substr(0, scroll.size()), scroll) << lines;
    // Only the opened rows are drawn.
    EXPECT_LT(out.size(), scroll.size() + static_cast<std::size_t>(std::abs(lines)) * 100) << lines;
    EXPECT_EQ(term.Page(), Seen(page)) << lines;
  }
  // A move past the region's bottom is no line feed, which would scroll the rows.
  Text(page, 23, 1, "x", 0x07);
  Text(page, 25, 1, "y", 0x07);
  EXPECT_EQ(Present().find('\n'), std::string::npos);
  EXPECT_EQ(term.Page(), Seen(page));
}

TEST_F(PresenterTest, MostlyBlankRowsAreClearedAsOneBand) {
  page = Numbered();
  Present();
  for (int r = 2; r <= 24; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) page.Char(r, c) = ' ', page.Attr(r, c) = 0x20;
    Text(page, r, 1, "#" + std::to_string(r), static_cast<std::uint8_t>(0x40 + r % 16));
  }
  const std::string out = Present();
  EXPECT_NE(out.find("\x1b[2;24r\x1b[23S"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
  EXPECT_EQ(term.Page(), Seen(page));
}

TEST_F(PresenterTest, AHintThatDoesNotMatchThePageIsIgnored) {
  page = Numbered();
  Present();
  Text(page, 10, 1, "changed", 0x07);
  const ScrollHint hint{1, 25, 1};
  const std::string out = Present({&hint, 1});
  EXPECT_EQ(out.find("r"), std::string::npos);
  EXPECT_EQ(term.Page(), Seen(page));
}

TEST_F(PresenterTest, CursorIsPlacedShapedAndHiddenOnlyWhenItChanges) {
  struct Step {
    Cursor cursor;
    const char* bytes;
  };
  const Step steps[] = {
      {{3, 4, 6, 7}, "\x1b[3 q\x1b[3;4H\x1b[?25h"},  // colour underline
      {{3, 4, 6, 7}, ""},
      {{3, 5, 6, 7}, "\x1b[C"},
      {{3, 5, 0, 7}, "\x1b[1 q"},    // block
      {{3, 5, 11, 12}, "\x1b[3 q"},  // monochrome underline
      {{3, 5, 0, 13}, "\x1b[1 q"},
      {{3, 5, 0x20, 7}, "\x1b[?25l"},  // hidden by bit 5
      {{3, 5, 0x20, 7}, ""},
      {{10, 1, 0, 7}, "\x1b[10H\x1b[?25h"},
      {{26, 1, 0, 7}, "\x1b[?25l"},  // moved off the page
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Present({}, s.cursor), s.bytes) << s.cursor.row << "," << s.cursor.col << " " << int(s.cursor.startLine);
    EXPECT_EQ(term.CursorShown(), s.cursor.Visible() && s.cursor.row <= kScreenRows);
    if (term.CursorShown()) {
      EXPECT_EQ(term.CursorRow(), s.cursor.row);
      EXPECT_EQ(term.CursorCol(), s.cursor.col);
    }
  }
}

TEST(Presenter, PointerIsDrawnInThePictureOnly) {
  VideoPage page = Blank(0x1E);
  MouseDriver mouse;
  mouse.installed = true;
  mouse.MovedToCell(4, 7);
  EXPECT_EQ(PictureOf(page, mouse), page);  // hidden after reset
  mouse.Show();
  const VideoPage picture = PictureOf(page, mouse);
  EXPECT_EQ(picture.Attr(4, 7), 0x61);
  EXPECT_EQ(picture.Char(4, 7), ' ');
  VideoPage expected = page;
  expected.Attr(4, 7) = 0x61;
  EXPECT_EQ(picture, expected);
  page.Attr(4, 7) = 0x8F;  // blink and intensity are dropped
  EXPECT_EQ(PictureOf(page, mouse).Attr(4, 7), 0x70);
}

// The page in the middle of a larger terminal, an odd row or column over below or right of
// it; at the top left of one that is not larger.
TEST(Presenter, ThePageSitsInTheMiddleOfTheTerminal) {
  const struct {
    int rows, cols;
    PageOffset at;
  } cases[] = {
      {25, 80, {0, 0}},   {26, 81, {0, 0}},   {27, 82, {1, 1}},  {43, 132, {9, 26}},
      {30, 100, {2, 10}}, {25, 200, {0, 60}}, {60, 80, {17, 0}}, {20, 70, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CentredPage(c.rows, c.cols), c.at) << c.rows << "x" << c.cols;
    EXPECT_EQ(Presenter({.rows = c.rows, .cols = c.cols}).Offset(), c.at);
  }
}

TEST(Presenter, FullRedrawDrawsEverythingOnALargerTerminal) {
  Presenter p({.rows = 30, .cols = 100});
  ModelTerminal term(30, 100, true, 2, 10);
  term.Write("\x1b[28;90Hjunk\x1b[5;5Hjunk\x1b[3;15Hjunk");
  const VideoPage page = Numbered();
  p.Present(page, {}, kHidden);
  p.FullRedraw();
  term.Write(p.Present(page, {}, kHidden));
  EXPECT_EQ(term.Page(), Seen(page));
  EXPECT_EQ(term.DrawnOutsidePage(), 0);
  EXPECT_EQ(p.Present(page, {}, kHidden), "");
}

// A resize puts the page in the middle of the new size: a terminal that grows, and one that
// shrinks back.
TEST(Presenter, AResizeCentresThePageAnew) {
  Presenter p;
  const VideoPage page = Numbered();
  ModelTerminal small;
  small.Write(p.Present(page, {}, kHidden));
  ASSERT_EQ(small.Page(), Seen(page));
  for (auto [rows, cols, above, left] : {std::tuple{43, 132, 9, 26}, std::tuple{27, 81, 1, 0}}) {
    p.Resize(rows, cols);
    ModelTerminal term(rows, cols, true, above, left);
    term.Write(p.Present(page, {}, Cursor{25, 80, 6, 7}));
    EXPECT_EQ(term.Page(), Seen(page)) << rows << "x" << cols;
    EXPECT_EQ(term.DrawnOutsidePage(), 0) << rows << "x" << cols;
    EXPECT_EQ(term.CursorPageRow(), 25);
    EXPECT_EQ(term.CursorPageCol(), 80);
  }
}

// The terminals the picture must be right on: erasing in colour or not (GNU screen's
// default), and larger than the page.
struct TerminalKind {
  const char* name;
  int rows, cols;
  bool colourErase;
  int above, left;  // where the page is expected
};

const TerminalKind kTerminalKinds[] = {
    {"Xterm80x25", 25, 80, true, 0, 0},
    {"ScreenWithoutBce80x25", 25, 80, false, 0, 0},
    {"Xterm100x30", 30, 100, true, 2, 10},
    {"ScreenWithoutBce100x30", 30, 100, false, 2, 10},
    {"Xterm80x30", 30, 80, true, 2, 0},
    {"Xterm132x43", 43, 132, true, 9, 26},
    {"ScreenWithoutBce81x26", 26, 81, false, 0, 0},
    {"Xterm83x28", 28, 83, true, 1, 1},
};

class PresenterOnTerminal : public ::testing::TestWithParam<TerminalKind> {
 protected:
  Presenter MakePresenter(bool truecolor = false) const {
    return Presenter({truecolor, GetParam().colourErase, GetParam().rows, GetParam().cols});
  }
  ModelTerminal MakeTerminal() const {
    return ModelTerminal(GetParam().rows, GetParam().cols, GetParam().colourErase, GetParam().above, GetParam().left);
  }
};

// Every cell of the page in its own colours, and nothing beside the page: the title bar's
// grey must not run on to the terminal's edge, and the black text area must not come out in
// the terminal's default colours where it does not erase in colour.
TEST_P(PresenterOnTerminal, AViewIsDrawnExactlyAndOnlyOnThePage) {
  Presenter p = MakePresenter();
  ModelTerminal term = MakeTerminal();
  term.Write("\x1b[28;90Hjunk\x1b[5;5Hjunk\x1b[1;85Hjunk\x1b[1;1Hjunk");
  VideoPage page = Blank();
  auto bars = [&page] {
    for (int c = 1; c <= kScreenCols; ++c) page.Attr(1, c) = page.Attr(25, c) = 0x70;
    Text(page, 1, 1, " TAVIX ", 0x70);
    Text(page, 25, 2, "Commands", 0x70);
  };
  bars();
  for (int r = 2; r <= 24; ++r) Text(page, r, 1, "Line " + std::to_string(r - 1), 0x07);
  auto check = [&](const char* step) {
    EXPECT_EQ(term.Page(), Seen(page)) << step;
    EXPECT_EQ(term.PlainCellsOnPage(), 0) << step;
    EXPECT_EQ(term.DrawnOutsidePage(), 0) << step;
    EXPECT_EQ(p.Present(page, {}, kHidden), "") << step;
  };
  term.Write(p.Present(page, {}, kHidden));
  check("first picture");

  // One line down, as the view scrolls.
  for (int r = 2; r <= 23; ++r)
    for (int c = 1; c <= kScreenCols; ++c) page.Char(r, c) = page.Char(r + 1, c), page.Attr(r, c) = page.Attr(r + 1, c);
  for (int c = 1; c <= kScreenCols; ++c) page.Char(24, c) = ' ', page.Attr(24, c) = 0x07;
  Text(page, 24, 1, "Line 24", 0x07);
  const ScrollHint down{2, 24, 1};
  term.Write(p.Present(page, {&down, 1}, kHidden));
  check("scrolled");

  // A page down after cell (2, 1) held 9Fh: the text area blanked in blinking white on blue.
  page = Blank(0x9F);
  bars();
  for (int r = 2; r <= 24; ++r) Text(page, r, 1, "Next " + std::to_string(r), 0x1E);
  term.Write(p.Present(page, {}, kHidden));
  check("blanked in colour");

  // A document in its own colours, mostly blank rows in one colour.
  page = Blank(0x20);
  bars();
  for (int r = 2; r <= 24; ++r) Text(page, r, 1, "#" + std::to_string(r), static_cast<std::uint8_t>(0x40 + r % 16));
  term.Write(p.Present(page, {}, kHidden));
  check("band of one colour");

  p.Resize(GetParam().rows, GetParam().cols);
  term.Write(p.Present(page, {}, kHidden));
  check("full redraw");
}

// Random pages, real and bogus scroll hints, cursor changes: the terminal always ends up
// showing exactly the page, and nothing beside it.
TEST_P(PresenterOnTerminal, RandomSequencesConverge) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    Presenter p = MakePresenter(seed % 2 == 0);
    ModelTerminal term = MakeTerminal();
    VideoPage page;  // all zeros: code 0 on black
    for (int step = 0; step < 60; ++step) {
      std::vector<ScrollHint> hints;
      for (int edits = static_cast<int>(rng() % 4); edits > 0; --edits) {
        switch (rng() % 5) {
          case 0: {  // a real scroll, noted
            int top = 1 + static_cast<int>(rng() % 25), bottom = 1 + static_cast<int>(rng() % 25);
            if (top > bottom) std::swap(top, bottom);
            const int lines = static_cast<int>(rng() % 7) - 3;
            const VideoPage before = page;
            for (int r = top; r <= bottom; ++r)
              for (int c = 1; c <= kScreenCols; ++c) {
                const int from = r + lines;
                const bool inside = from >= top && from <= bottom;
                page.Char(r, c) = inside ? before.Char(from, c) : static_cast<std::uint8_t>(rng());
                page.Attr(r, c) = inside ? before.Attr(from, c) : static_cast<std::uint8_t>(rng());
              }
            hints.push_back({top, bottom, lines});
            break;
          }
          case 1:  // a bogus hint
            hints.push_back(
                {1 + static_cast<int>(rng() % 5), 20 + static_cast<int>(rng() % 6), static_cast<int>(rng() % 5) - 2});
            break;
          case 2: {  // blanks in one colour: row tails, inner runs, bands of rows
            const int top = 1 + static_cast<int>(rng() % 25);
            const int bottom = std::min(kScreenRows, top + static_cast<int>(rng() % (rng() % 2 ? 2 : 25)));
            const int from = 1 + static_cast<int>(rng() % 80);
            const int to = rng() % 2 ? kScreenCols : from + static_cast<int>(rng() % static_cast<unsigned>(81 - from));
            const auto attr = static_cast<std::uint8_t>(rng());
            for (int r = top; r <= bottom; ++r)
              for (int c = from; c <= to; ++c) page.Char(r, c) = rng() % 2 ? ' ' : 0, page.Attr(r, c) = attr;
            break;
          }
          default:  // scattered cells and runs
            for (int n = static_cast<int>(rng() % 30); n > 0; --n) {
              const int r = 1 + static_cast<int>(rng() % 25), c = 1 + static_cast<int>(rng() % 80);
              page.Char(r, c) = static_cast<std::uint8_t>(rng());
              page.Attr(r, c) = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 0x07);
            }
        }
      }
      if (rng() % 15 == 0) p.FullRedraw();
      const Cursor cursor{1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80),
                          static_cast<std::uint8_t>(rng() % 2 ? 6 : 0x20), 7};
      term.Write(p.Present(page, hints, cursor));
      ASSERT_EQ(term.Page(), Seen(page)) << "seed " << seed << " step " << step;
      ASSERT_EQ(term.PlainCellsOnPage(), 0) << "seed " << seed << " step " << step;
      ASSERT_EQ(term.DrawnOutsidePage(), 0) << "seed " << seed << " step " << step;
      ASSERT_EQ(term.CursorShown(), cursor.Visible());
      if (cursor.Visible()) {
        ASSERT_EQ(term.CursorPageRow(), cursor.row);
        ASSERT_EQ(term.CursorPageCol(), cursor.col);
      }
      ASSERT_EQ(p.Present(page, {}, cursor), "");
    }
  }
}

// Soft blink: the terminal never blinks; the picture shows blinking cells' characters in
// one phase and only their background in the other.
TEST(Presenter, SoftBlinkShowsAndHidesBlinkingCellsItself) {
  Presenter p({.blink = BlinkMode::kSoft});
  ModelTerminal term;
  VideoPage page = Blank();
  Text(page, 5, 3, "Blink", 0x9E);
  Text(page, 5, 10, "still", 0x1E);
  term.Write(p.Present(page, {}, kHidden));
  EXPECT_TRUE(p.ShowsBlinkingCells());
  VideoPage shown = Seen(page);
  for (int c = 3; c <= 7; ++c) shown.Attr(5, c) = 0x1E;  // the terminal's picture has no blink bit
  EXPECT_EQ(term.Page(), shown);
  p.SetBlinkVisible(false);
  const std::string hide = p.Present(page, {}, kHidden);
  term.Write(hide);
  for (int c = 3; c <= 7; ++c) shown.Char(5, c) = ' ';
  EXPECT_EQ(term.Page(), shown);
  EXPECT_EQ(hide.find("still"), std::string::npos) << "only the blinking cells change";
  p.SetBlinkVisible(true);
  term.Write(p.Present(page, {}, kHidden));
  EXPECT_EQ(term.Page().Char(5, 3), 'B');
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) EXPECT_FALSE(term.At(r, c).blink);

  VideoPage calm = Blank();
  p.Present(calm, {}, kHidden);
  EXPECT_FALSE(p.ShowsBlinkingCells());
}

// iCE colours: bit 7 is a bright background, never the terminal's blink.
TEST(Presenter, IceShowsBitSevenAsABrightBackground) {
  for (bool truecolor : {false, true}) {
    Presenter p({.truecolor = truecolor, .blink = BlinkMode::kIce});
    ModelTerminal term;
    VideoPage page = Blank(0x9F);
    Text(page, 3, 1, "ice", 0xC0);
    term.Write(p.Present(page, {}, kHidden));
    EXPECT_EQ(term.Page(), Seen(page));
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) ASSERT_FALSE(term.At(r, c).blink) << r << "," << c;
  }
}

// The machine's blink turned off (a file in iCE colours) redraws the page with bit 7 as a
// bright background, whatever the terminal's blink mode; turned on, blinking again.
TEST(Presenter, TheMachinesBlinkSwitchRedrawsBitSeven) {
  for (BlinkMode mode : {BlinkMode::kTerminal, BlinkMode::kSoft}) {
    ScriptedBackend backend;
    testing::NullDos dos;
    Machine machine(backend, dos);
    machine.Video() = Blank();
    Text(machine.Video(), 3, 1, "ice", 0xC0);
    Presenter p({.blink = mode});
    ModelTerminal term;
    term.Write(p.Present(machine));
    EXPECT_EQ(p.ShowsBlinkingCells(), true);
    machine.SetBlink(false);
    term.Write(p.Present(machine));
    EXPECT_EQ(p.Blink(), BlinkMode::kIce);
    EXPECT_FALSE(p.ShowsBlinkingCells());  // nothing for soft blink to hide
    EXPECT_EQ(term.Page(), Seen(machine.Video()));
    EXPECT_FALSE(term.At(3, 1).blink);
    machine.SetBlink(true);
    term.Write(p.Present(machine));
    EXPECT_EQ(p.Blink(), mode);
    EXPECT_EQ(term.At(3, 1).blink, mode == BlinkMode::kTerminal);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterOnTerminal, ::testing::ValuesIn(kTerminalKinds), testing::CaseName());

}  // namespace
}  // namespace tavix
