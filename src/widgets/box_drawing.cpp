/*
 * Draws a framed box by building its rows as strings and passing them to a BoxTarget, so the same
 * code serves the screen and a screen image. A BoxArea gives the interior, and the frame lies one
 * cell outside it. ExplodeBox runs DrawBox once per growth step; DrawBox writes the frame rows
 * from top to bottom and then the shadow.
 */
#include "widgets/box_drawing.h"

#include <algorithm>
#include <string>

namespace tavix {
namespace {

struct Frame {
  char topLeft, edge, topRight, side, bottomLeft, bottomRight;
};

Frame FrameFor(int style) {
  switch (style) {
    case 1: return {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'};
    case 2: return {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'};
    case 3: return {'\xD6', '\xC4', '\xB7', '\xBA', '\xD3', '\xBD'};
    case 4: return {'\xD5', '\xCD', '\xB8', '\xB3', '\xD4', '\xBE'};
    default: return {' ', ' ', ' ', ' ', ' ', ' '};
  }
}

constexpr char kShade = '\xB0';

// Cells off the page are dropped instead of running on into the neighbouring row.
void ClippedText(BoxTarget& target, std::string_view text, int row, int col, std::uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  if (col < 1) {
    // Column -1 gives a cut of 2: the characters for columns -1 and 0 go, and the third one lands
    // in column 1.
    const auto cut = static_cast<std::size_t>(1 - col);
    if (cut >= text.size()) return;
    text.remove_prefix(cut);
    col = 1;
  }
  if (col > kScreenCols) return;
  text = text.substr(0, static_cast<std::size_t>(kScreenCols - col + 1));
  target.Text(text, row, col, attr);
}

std::uint8_t ShadowAttr(int shadow) {
  if (shadow == -1) return 0;
  if (shadow < -1) return 8;
  return static_cast<std::uint8_t>(shadow);
}

// The shadow sits one row lower than the frame and two columns beside it.
void DrawShadow(BoxTarget& target, int shadow, BoxArea b) {
  const std::uint8_t attr = ShadowAttr(shadow);
  // These shadows change attributes and supply no characters. An interior of rows 3-5 and columns
  // 10-20 has its frame in columns 9-21; the shadow takes columns 7-8 on rows 3-6, then columns
  // 7-19 on row 7.
  if (shadow == -1 || shadow == -2) {
    target.Paint(b.top, b.left - 3, b.bottom + 1, b.left - 2, attr);
    target.Paint(b.bottom + 2, b.left - 3, b.bottom + 2, b.right - 1, attr);
  } else if (shadow < -2) {
    target.Paint(b.top, b.right + 2, b.bottom + 2, b.right + 3, attr);
    target.Paint(b.bottom + 2, b.left + 1, b.bottom + 2, b.right + 2, attr);
  } else {
    for (int r = b.top; r <= b.bottom + 1; ++r) ClippedText(target, std::string(2, kShade), r, b.left - 3, attr);
    ClippedText(target, std::string(static_cast<std::size_t>(b.right - b.left + 3), kShade), b.bottom + 2, b.left - 3,
                attr);
  }
}

}  // namespace

int CheckedStyle(int& style, int highest) {
  if (style < 0 || style > highest) style = 0;
  return style;
}

std::uint8_t TitleAttr(int titleColour, int background) {
  return titleColour < 32 ? MakeAttr(titleColour, background) : static_cast<std::uint8_t>(titleColour);
}

void DrawBox(BoxTarget& target, const BoxLook& look, BoxArea b) {
  const std::uint8_t attr = MakeAttr(look.foreground, look.background);
  const Frame f = FrameFor(look.style);
  // An inverted area would give a negative width, which becomes a huge size_t, so the width stops
  // at 0.
  const auto w = static_cast<std::size_t>(std::max(b.right - b.left + 1, 0));
  std::string top = f.topLeft + std::string(w, f.edge) + f.topRight;
  const std::string middle = f.side + std::string(w, ' ') + f.side;
  const std::string bottom = f.bottomLeft + std::string(w, f.edge) + f.bottomRight;
  // A title that does not fit is left out, never cut.
  const bool titled = !look.title.empty() && look.title.size() + 5 <= w + 2;
  // The replaced stretch is as long as "[title]", so the row keeps its length. A ten-letter title
  // needs w = 13, which leaves one edge character before the corner.
  if (titled) top.replace(1, look.title.size() + 2, "[" + std::string(look.title) + "]");
  ClippedText(target, top, b.top - 1, b.left - 1, attr);
  if (titled && look.titleColoured) ClippedText(target, look.title, b.top - 1, b.left + 1, look.titleAttr);
  for (int r = b.top; r <= b.bottom; ++r) ClippedText(target, middle, r, b.left - 1, attr);
  ClippedText(target, bottom, b.bottom + 1, b.left - 1, attr);
  if (look.shadow != 0) DrawShadow(target, look.shadow, b);
}

void ExplodeBox(BoxTarget& target, const BoxLook& look, BoxArea box) {
  if (box.right < box.left || box.bottom < box.top) {  // nothing to grow towards
    DrawBox(target, look, box);
    return;
  }
  const int h = (box.right - box.left + 1) / 2, v = (box.bottom - box.top + 1) / 2;
  // Columns 10-19 start as left 15 and right 14, an empty interior, then grow to 12-17 and 10-19.
  // An odd width starts with one column.
  BoxArea cur{box.top + v, box.left + h, box.bottom - v, box.right - h};
  // The body runs before the test, so a one-cell box, already at full size, is still drawn. The
  // clamps make each side stop exactly on its target, which the end test needs.
  do {
    if (box.left < cur.left) cur.left = std::max(cur.left - 3, box.left);
    if (box.right > cur.right) cur.right = std::min(cur.right + 3, box.right);
    if (box.top < cur.top) --cur.top;
    if (box.bottom > cur.bottom) ++cur.bottom;
    DrawBox(target, look, cur);
    target.AfterStep();
  } while (cur.left != box.left || cur.right != box.right || cur.top != box.top || cur.bottom != box.bottom);
}

}  // namespace tavix
