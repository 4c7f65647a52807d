#include "terminal/presenter.h"

#include <algorithm>

#include "terminal/cp437.h"
#include "terminal/sgr.h"

namespace tavix {
namespace {

constexpr int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

}  // namespace

VideoPage PictureOf(const VideoPage& page, const MouseDriver& mouse) {
  VideoPage picture = page;
  if (mouse.PointerVisible()) {
    std::uint8_t& a = picture.Attr(mouse.Row(), mouse.Col());
    a = static_cast<std::uint8_t>((a & 0x77) ^ 0x77);
  }
  return picture;
}

std::string Presenter::Present(Machine& machine) {
  const auto hints = machine.TakeScrollHints();
  return Present(PictureOf(machine.Video(), machine.Mouse()), hints, machine.GetCursor());
}

void Presenter::FullRedraw() {
  clearFirst_ = true;
  shadow_.fill(Cell{});
  sgr_.reset();
  curRow_ = curCol_ = 0;
  shape_ = Shape::kUnknown;
  shown_ = Shown::kUnknown;
}

std::string Presenter::Present(const VideoPage& picture, std::span<const ScrollHint> hints,
                               const Cursor& cursor) {
  std::string out;
  if (clearFirst_) {
    // Blank the whole terminal, which may be larger than the page, in the default colours.
    out += "\x1b[0m\x1b[2J";
    sgr_ = std::nullopt;
    clearFirst_ = false;
  } else {
    for (const ScrollHint& hint : hints) ApplyScroll(picture, hint, out);
  }
  DrawCells(picture, out);
  PlaceCursor(cursor, out);
  return out;
}

bool Presenter::Matches(const Cell& cell, const VideoPage& picture, int index) {
  return cell.known && cell.ch == picture.bytes[index * 2] && cell.attr == picture.bytes[index * 2 + 1];
}

void Presenter::ApplyScroll(const VideoPage& picture, const ScrollHint& hint, std::string& out) {
  const int top = std::max(hint.top, 1), bottom = std::min(hint.bottom, kScreenRows);
  const int height = bottom - top + 1;
  if (hint.lines == 0 || height < 2 || std::abs(hint.lines) >= height) return;

  Shadow moved = shadow_;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + hint.lines;
    for (int col = 1; col <= kScreenCols; ++col)
      moved[Index(row, col)] = (from >= top && from <= bottom) ? shadow_[Index(from, col)] : Cell{};
  }
  // A hint only helps when the rows it moves are really there; otherwise redraw as usual.
  int before = 0, after = 0;
  for (int i = Index(top, 1); i <= Index(bottom, kScreenCols); ++i) {
    before += Matches(shadow_[i], picture, i);
    after += Matches(moved[i], picture, i);
  }
  if (after <= before) return;

  out += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
  out += Csi(std::abs(hint.lines), hint.lines > 0 ? 'S' : 'T');
  out += "\x1b[r";
  shadow_ = moved;
  curRow_ = curCol_ = 0;  // setting the region homes the cursor
}

void Presenter::DrawCells(const VideoPage& picture, std::string& out) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const int i = Index(row, col);
      if (Matches(shadow_[i], picture, i)) continue;
      // Rewriting a short run of unchanged cells in the current colour is cheaper than a move.
      if (curRow_ == row && curCol_ > 0 && curCol_ < col && col - curCol_ <= 4) {
        bool cheap = true;
        for (int c = curCol_; c < col && cheap; ++c)
          cheap = sgr_ == picture.Attr(row, c) && picture.Char(row, c) < 0x80;
        if (cheap)
          for (int c = curCol_; c < col; ++c) PutCell(row, c, picture.Char(row, c), picture.Attr(row, c), out);
      }
      PutCell(row, col, picture.Char(row, col), picture.Attr(row, col), out);
    }
  }
}

void Presenter::MoveTo(int row, int col, std::string& out) {
  if (curRow_ == row && curCol_ == col) return;
  if (curRow_ == row && curCol_ > 0 && curCol_ < col)
    out += col - curCol_ == 1 ? std::string("\x1b[C") : Csi(col - curCol_, 'C');
  else if (col == 1)
    out += row == 1 ? std::string("\x1b[H") : Csi(row, 'H');
  else
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  curRow_ = row;
  curCol_ = col;
}

void Presenter::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr, std::string& out) {
  MoveTo(row, col, out);
  AppendSgr(out, sgr_, attr, truecolor_);
  sgr_ = attr;
  out += Cp437ToUtf8(ch);
  shadow_[Index(row, col)] = Cell{ch, attr, true};
  // Without autowrap the cursor stays on the last column; treat it as unknown to be safe.
  if (col == kScreenCols) curRow_ = curCol_ = 0;
  else ++curCol_;
}

void Presenter::PlaceCursor(const Cursor& cursor, std::string& out) {
  // A cursor moved off the page is the other way PC programs hide it.
  const bool onPage = cursor.row >= 1 && cursor.row <= kScreenRows && cursor.col >= 1 && cursor.col <= kScreenCols;
  if (!cursor.Visible() || !onPage) {
    if (shown_ != Shown::kHidden) out += "\x1b[?25l";
    shown_ = Shown::kHidden;
    return;
  }
  // Cells are 8 scan lines high in colour modes and 14 in monochrome; a cursor starting in
  // the lower half is the underline, any other the block.
  const int start = cursor.startLine & 0x1F;
  const int height = cursor.endLine >= 8 ? 14 : 8;
  const Shape shape = start >= height / 2 ? Shape::kUnderline : Shape::kBlock;
  if (shape != shape_) out += shape == Shape::kBlock ? "\x1b[1 q" : "\x1b[3 q";
  shape_ = shape;
  MoveTo(cursor.row, cursor.col, out);
  if (shown_ != Shown::kShown) out += "\x1b[?25h";
  shown_ = Shown::kShown;
}

}  // namespace tavix
