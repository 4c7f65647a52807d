#include "dialects/code_encoder.h"

namespace tavix {
namespace {

// A character that looks like one the dialect cannot show, for lossy writing. Each is one that
// every dialect shows.
constexpr std::uint8_t Nearest(std::uint8_t ch) {
  switch (ch) {
    case 0x07: return 0xF9;  // bullet: a small one
    case 0x08:
    case 0x0A: return 0xDB;  // inverse bullet and circle: a block
    case 0x09: return 'o';   // circle
    case 0x0D: return 0x0E;  // a note: two notes
    case 0x1A: return 0x10;  // arrow right: a triangle
    case 0x1B: return 0x11;  // arrow left
    default: return '?';
  }
}

}  // namespace

EncodeSource::EncodeSource(const Canvas& canvas, const Holds& holds, bool lossy, std::span<const CellPlace> kept)
    : canvas_(canvas),
      kept_(kept),
      holds_(holds),
      fix_(lossy),
      width_(lossy ? HeldWidth(holds, canvas.Width()) : canvas.Width()),
      rows_(lossy ? std::min(canvas.Rows(), holds.mostRows) : canvas.Rows()),
      ice_(canvas.Ice() && holds.ice) {}

std::span<const Cell> EncodeSource::Row(int r) {
  if (!fix_) return canvas_.Row(r);
  row_.assign(static_cast<std::size_t>(width_), Cell{});
  const std::span<const Cell> from = canvas_.Row(r);
  const bool dropBit7 = canvas_.Ice() && !holds_.ice;
  for (std::size_t c = 0; c < std::min(row_.size(), from.size()); ++c) {
    Cell cell = from[c];
    if (!holds_.chars[cell.ch]) cell.ch = Nearest(cell.ch);
    if (!holds_.colours) cell.attr = 0x07;
    if (dropBit7) cell.attr &= 0x7F;
    row_[c] = cell;
  }
  return row_;
}

}  // namespace tavix
