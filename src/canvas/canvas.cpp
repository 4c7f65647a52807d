#include "canvas/canvas.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavix {

static_assert(Canvas::kMaxRows == 1'000'000, "kTooManyRows names the limit");

std::uint32_t CanvasPalette::Rgb(int index) const {
  const auto& c = rgb6[static_cast<std::size_t>(index & 15)];
  auto spread = [](std::uint8_t v) -> std::uint32_t {
    v &= 63;
    return static_cast<std::uint32_t>(v << 2 | v >> 4);
  };
  return spread(c[0]) << 16 | spread(c[1]) << 8 | spread(c[2]);
}

CanvasPalette CanvasPalette::Vga() {
  CanvasPalette vga;
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t high = (i & 8) != 0 ? 0x15 : 0;
    auto& c = vga.rgb6[static_cast<std::size_t>(i)];
    c = {static_cast<std::uint8_t>(high + ((i & 4) != 0 ? 0x2A : 0)),
         static_cast<std::uint8_t>(high + ((i & 2) != 0 ? 0x2A : 0)),
         static_cast<std::uint8_t>(high + ((i & 1) != 0 ? 0x2A : 0))};
  }
  vga.rgb6[6][1] = 0x15;  // brown, not dark yellow
  return vga;
}

std::span<const std::uint8_t> CanvasFont::Glyph(int code) const {
  const std::size_t at = static_cast<std::size_t>(code) * static_cast<std::size_t>(height);
  if (code < 0 || code >= glyphs || at + static_cast<std::size_t>(height) > bits.size()) return {};
  return {bits.data() + at, static_cast<std::size_t>(height)};
}

namespace {

// A row of one cell, sixteen bytes at a store: rows are short, and a call to memcpy for each
// doubling cost more than the fill.
void FillRow(std::span<Cell> row, Cell fill) {
  static_assert(sizeof(Cell) == 2);
  std::uint16_t cell = 0;
  std::memcpy(&cell, &fill, sizeof cell);
  const std::uint64_t word = cell * 0x0001000100010001ULL;
  auto* out = reinterpret_cast<unsigned char*>(row.data());
  const std::size_t bytes = row.size() * sizeof(Cell);
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i wide = _mm_set1_epi64x(static_cast<long long>(word));
  for (; i + 16 <= bytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), wide);
#endif
  for (; i + 8 <= bytes; i += 8) std::memcpy(out + i, &word, 8);
  for (; i < bytes; i += 2) std::memcpy(out + i, &cell, 2);
}

}  // namespace

Canvas::Canvas(int width) : width_(std::clamp(width, 1, kMaxWidth)) {}

bool Canvas::Grow(int rows, Cell fill) {
  if (rows > kMaxRows) return false;
  if (rows <= rows_) return true;
  while (blocks_.size() * kBlockRows < static_cast<std::size_t>(rows))
    blocks_.emplace_back(kBlockRows * static_cast<std::size_t>(width_));
  for (int r = rows_; r < rows; ++r)
    if (r < used_ || fill != Cell{}) FillRow(Row(r), fill);
  rows_ = rows;
  used_ = std::max(used_, rows);
  return true;
}

void Canvas::Truncate(int rows) { rows_ = std::clamp(rows, 0, rows_); }

void Canvas::DropFront(int rows) {
  rows = std::clamp(rows, 0, rows_);
  if (rows == 0) return;
  for (int r = rows; r < rows_; ++r) std::copy(Row(r).begin(), Row(r).end(), Row(r - rows).begin());
  // The rows freed at the end keep what they held; used_ stays, so growing fills them anew.
  rows_ -= rows;
}

bool operator==(const Canvas& a, const Canvas& b) {
  if (a.width_ != b.width_ || a.rows_ != b.rows_ || a.ice_ != b.ice_ || a.palette_ != b.palette_ || a.font_ != b.font_)
    return false;
  for (int r = 0; r < a.rows_; ++r)
    if (!std::equal(a.Row(r).begin(), a.Row(r).end(), b.Row(r).begin())) return false;
  return true;
}

}  // namespace tavix
