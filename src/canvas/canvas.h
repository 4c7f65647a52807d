#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tavix {

// One character cell of a VGA text screen: a code page 437 character and its attribute
// (foreground in bits 0-3, background in bits 4-6, blink or a bright background in bit 7).
struct Cell {
  std::uint8_t ch = 0x20;
  std::uint8_t attr = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

// A palette of 16 colours as the VGA's DAC holds them: 6 bits (0-63) each of red, green and
// blue, in DOS colour order.
struct CanvasPalette {
  std::array<std::array<std::uint8_t, 3>, 16> rgb6{};
  // Colour `index` (0-15) as 0xRRGGBB, each 6-bit value spread over 8 bits.
  std::uint32_t Rgb(int index) const;
  // The VGA's own, which a file's palette often merely repeats.
  static CanvasPalette Vga();
  friend bool operator==(const CanvasPalette&, const CanvasPalette&) = default;
};

// A text-mode font: `glyphs` (256, or 512 when attribute bit 3 picks the second half) glyphs
// of `height` scan lines (1-32), one byte a line, the leftmost pixel in bit 7.
struct CanvasFont {
  int height = 16;
  int glyphs = 256;
  std::vector<std::uint8_t> bits;  // glyphs * height bytes
  std::span<const std::uint8_t> Glyph(int code) const;
  friend bool operator==(const CanvasFont&, const CanvasFont&) = default;
};

// What a file draws, as cells: Width() columns and as many rows as were drawn, row 0 at the
// top. A value: copied, compared and moved like any other. It opens nothing and draws nothing;
// CanvasTerminal writes it as a terminal would.
class Canvas {
 public:
  static constexpr int kDefaultWidth = 80;
  // SAUCE's TInfo1 and XBin's header say more, but no screen or art editor of the field goes
  // past this, and a row must stay a few kilobytes.
  static constexpr int kMaxWidth = 1024;
  // Far more than any real file draws, and still a canvas that fits in memory.
  static constexpr int kMaxRows = 1'000'000;
  static constexpr std::string_view kTooManyRows = "the canvas would have more than 1,000,000 rows";

  // A width outside 1..kMaxWidth is taken as the nearest one inside (see ValidWidth).
  explicit Canvas(int width = kDefaultWidth);
  static bool ValidWidth(int width) { return width >= 1 && width <= kMaxWidth; }

  int Width() const { return width_; }
  int Rows() const { return rows_; }
  // Row `row` (0 to Rows() - 1), Width() cells.
  std::span<const Cell> Row(int row) const { return {RowStart(row), static_cast<std::size_t>(width_)}; }
  // Handed out for writing: the row counts as written (see TakeWritten).
  std::span<Cell> Row(int row) {
    written_.first = std::min(written_.first, row);
    written_.end = std::max(written_.end, row + 1);
    return {RowStart(row), static_cast<std::size_t>(width_)};
  }
  Cell At(int row, int col) const { return Row(row)[static_cast<std::size_t>(col)]; }

  // Makes the canvas at least `rows` rows high, new rows filled with `fill`; false, and
  // nothing changed, for more than kMaxRows.
  bool Grow(int rows, Cell fill = {});
  // Drops the rows from `rows` on.
  void Truncate(int rows);
  // Drops the first `rows` rows; those after them move up.
  void DropFront(int rows);

  // Whether bit 7 of an attribute is a bright background (iCE colours) rather than blink.
  bool Ice() const { return ice_; }
  void SetIce(bool ice) { ice_ = ice; }
  // A palette and a font the file brings with it (XBin), for the pictures; none for the VGA's.
  const std::optional<CanvasPalette>& Palette() const { return palette_; }
  void SetPalette(std::optional<CanvasPalette> palette) { palette_ = std::move(palette); }
  const std::optional<CanvasFont>& Font() const { return font_; }
  void SetFont(std::optional<CanvasFont> font) { font_ = std::move(font); }

  // The rows handed out for writing since the last call, from the first to past the last
  // (none when first >= end): for a reader that shows a canvas while it is drawn and
  // would not compare it all again. Rows that Grow adds blank, or Truncate drops, are not
  // among them; Rows() tells of those.
  struct Written {
    int first = kMaxRows, end = 0;
    bool Empty() const { return first >= end; }
  };
  Written TakeWritten() { return std::exchange(written_, Written{}); }

  // Equal cells, flags, palette and font.
  friend bool operator==(const Canvas& a, const Canvas& b);

 private:
  int width_;
  int rows_ = 0;
  bool ice_ = false;
  // The rows in blocks: a canvas grows a row at a time, and one vector of them would copy
  // and fill its cells over again each time it grew.
  static constexpr unsigned kBlockRows = 64;
  Cell* RowStart(int row) const {
    const auto r = static_cast<unsigned>(row);
    return const_cast<Cell*>(blocks_[r / kBlockRows].data()) + (r % kBlockRows) * static_cast<unsigned>(width_);
  }
  std::vector<std::vector<Cell>> blocks_;
  int used_ = 0;  // rows ever part of the canvas; those after are still blank
  std::optional<CanvasPalette> palette_;
  std::optional<CanvasFont> font_;
  Written written_;
};

}  // namespace tavix
