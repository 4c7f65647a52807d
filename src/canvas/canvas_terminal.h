#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "canvas/canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavix {

static_assert(sizeof(Cell) == 2, "a cell is the character byte, then the attribute byte");

// An ANSI-BBS terminal of the canvas's width on a VGA text screen, writing into the canvas:
// what the decoders of the dialects drive. Rows and columns are 0-based, rows counted from
// the canvas's top row.
//
// - A character in the last column leaves the cursor there with a wrap pending: the next
//   character starts the next row, anything else (CR, LF, a move) drops the wrap. So a line
//   of exactly Width() characters followed by CR LF takes one row.
// - Moves stop at the left, right and top edges; downwards the canvas grows.
// - The cursor may stand below the last row: rows are added only when something is drawn on
//   them or a line ends on them, so a move far down costs nothing until something is drawn
//   there, and a file that ends by parking the cursor low does not grow the canvas.
// - A move that would put the cursor past Canvas::kMaxRows rows is refused: the terminal
//   stops, draws nothing more, and Error() says why. Nothing else is ever refused.
class CanvasTerminal {
 public:
  explicit CanvasTerminal(Canvas& canvas) : canvas_(canvas) {}

  Canvas& canvas() { return canvas_; }
  const Canvas& canvas() const { return canvas_; }
  int Row() const { return row_; }
  int Col() const { return col_; }
  bool WrapPending() const { return pending_; }
  std::uint8_t Attr() const { return attr_; }
  void SetAttr(std::uint8_t attr) { attr_ = attr; }
  bool Ice() const { return canvas_.Ice(); }
  void SetIce(bool ice) { canvas_.SetIce(ice); }

  bool Refused() const { return refused_; }
  const std::string& Error() const { return error_; }

  // Characters in the current attribute, wrapping at the width. The `slack` bytes after them
  // may be read (and are not drawn), which lets a short run go in one step.
  void PutRun(std::string_view chars, std::size_t slack = 0) {
    const char* p = chars.data();
    std::size_t n = chars.size();
    while (n > 0 && !refused_) {
      if (pending_) Wrap();
      Cell* row = DrawRow();
      if (row == nullptr) return;
      const auto room = static_cast<std::size_t>(Width() - col_);
      const std::size_t k = std::min(n, room);
      if (insert_) ShiftRight(row, static_cast<int>(k));
      Fill(row + col_, p, k, room, n - k + slack);
      p += k;
      n -= k;
      AdvanceBy(static_cast<int>(k));
    }
  }
  void Put(std::uint8_t ch) {
    const char c = static_cast<char>(ch);
    PutRun(std::string_view(&c, 1));
  }
  // `ch` `count` times.
  void Repeat(std::uint8_t ch, long count);

  void CarriageReturn() {
    col_ = 0;
    pending_ = false;
  }
  // One row down in the same column; the row it leaves becomes part of the canvas.
  void LineFeed();
  // CR and LF.
  void NewLine() {
    CarriageReturn();
    LineFeed();
  }
  // To the next column that is a multiple of 8, or the last one.
  void Tab();

  // Moves. Huge counts are fine: they stop at the edges, or are refused below.
  void MoveTo(long row, long col);
  void MoveUp(long n) { MoveTo(row_ - Count(n), col_); }
  void MoveDown(long n) { MoveTo(row_ + Count(n), col_); }
  void MoveLeft(long n) { MoveTo(row_, col_ - Count(n)); }
  void MoveRight(long n) { MoveTo(row_, col_ + Count(n)); }
  void SaveCursor() { saved_row_ = row_, saved_col_ = col_; }
  void RestoreCursor() { MoveTo(saved_row_, saved_col_); }

  // Clears the screen: the canvas loses every row, rows drawn later start as spaces in the
  // current attribute, and the cursor goes home.
  void ClearScreen();
  // Spaces in the current attribute: 0 from the cursor to the end of the line, 1 from its
  // start to the cursor, 2 the whole line.
  void EraseInLine(int mode);
  // 0: from the cursor to the end of the canvas, the rows below dropped as a cleared screen's
  // are; 1: from the top to the cursor.
  void EraseInDisplay(int mode);

  // Avatar's area commands. A box from the cursor, `rows` by `cols`, filled with `fill`.
  void FillBox(long rows, long cols, Cell fill);
  // Rows top..bottom, columns left..right (0-based, inclusive) moved up (or down) by `lines`,
  // the rows that come in filled with spaces in the current attribute.
  void ScrollBox(int top, int left, int bottom, int right, int lines, bool up);
  // The character under the cursor taken out of its line; the rest moves left.
  void DeleteChar();
  // While on, characters push the rest of their line right instead of covering it.
  void SetInsert(bool on) { insert_ = on; }
  // Drops the rows above the cursor's, which the cursor then stands at the top of; what is
  // drawn from here on is as it would have been. For what has no way back up.
  void DropRowsAbove() {
    const int n = std::min(row_, canvas_.Rows());
    canvas_.DropFront(n);
    row_ -= n;
    saved_row_ = std::max(saved_row_ - n, 0);
  }

 private:
  // The cursor's row, made part of the canvas; null once refused.
  Cell* DrawRow() {
    if (row_ >= canvas_.Rows() && !canvas_.Grow(row_ + 1, blank_)) return nullptr;
    return canvas_.Row(row_).data();
  }
  void AdvanceBy(int k) {
    col_ += k;
    if (col_ >= Width()) col_ = Width() - 1, pending_ = true;
  }
  void Wrap() {
    CarriageReturn();
    LineFeed();
  }
  int Width() const { return canvas_.Width(); }
  static long Count(long n) { return std::clamp(n, 0L, 1L << 30); }
  void ShiftRight(Cell* row, int k);
  // Cells of `chars` in the current attribute, 8 at a time where the machine can: `room` cells
  // from `to` are in the row, and `slack` bytes after the `n` may be read.
  void Fill(Cell* to, const char* chars, std::size_t n, std::size_t room, std::size_t slack) const {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i attr = _mm_set1_epi8(static_cast<char>(attr_));
    for (; i + 8 <= n; i += 8) {
      const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(c, attr));
    }
    // The last few with the cells after them as they were: art's runs are short, and a branch
    // on each one's length is seldom guessed.
    if (i < n && i + 8 <= n + slack && i + 8 <= room) {
      static constexpr std::uint8_t kWindow[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                   0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWindow + 16 - 2 * (n - i)));
      const __m128i cells = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + i)), attr);
      auto* const at = reinterpret_cast<__m128i*>(to + i);
      _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(at)), _mm_andnot_si128(keep, cells)));
      return;
    }
#endif
    for (; i < n; ++i) to[i] = {static_cast<std::uint8_t>(chars[i]), attr_};
  }
  void Refuse();

  Canvas& canvas_;
  int row_ = 0;
  int col_ = 0;
  bool pending_ = false;
  bool insert_ = false;
  std::uint8_t attr_ = 0x07;
  Cell blank_{};
  int saved_row_ = 0;
  int saved_col_ = 0;
  bool refused_ = false;
  std::string error_;
};

}  // namespace tavix
