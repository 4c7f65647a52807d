#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tavix {

// Steps of the pixel pipeline between a picture's cells drawn as pixels and its file. A row
// of pixels is one byte a pixel: a palette index, or three bytes (red, green, blue) after a
// step that blends colours. A sink returns false when the row could not go, which ends the
// picture.
using PixelRowSink = std::function<bool(std::span<const std::uint8_t>)>;

// A row of 4-bit pixels, two to a byte with the first in the high nibble, as one byte each.
void UnpackNibbles(std::span<const std::uint8_t> packed, std::span<std::uint8_t> pixels);

// Each pixel as a block of `factor` by `factor`: each row `factor` times as wide, handed on
// `factor` times. Colours never blend.
class ScaleStep {
 public:
  static constexpr int kMostFactor = 8;
  ScaleStep(int factor, PixelRowSink next) : factor_(factor), next_(std::move(next)) {}
  bool Row(std::span<const std::uint8_t> pixels);

 private:
  int factor_;
  PixelRowSink next_;
  std::vector<std::uint8_t> wide_;
};

// The same for a whole picture of one byte a pixel, `width` across: a frame of an animation.
std::vector<std::uint8_t> ScalePixels(std::span<const std::uint8_t> pixels, std::size_t width, int factor);

// A picture of palette indices scaled down to `width` pixels across by a box filter: each
// pixel of the result is the average of the area of the picture it covers, each pixel there
// weighed by how much of it lies inside, averaged in linear light (the sRGB colours decoded,
// averaged, and encoded again), so that a fine pattern keeps its brightness. Rows come as
// the picture's rows do; memory stays the same however many there are.
class ShrinkStep {
 public:
  // The height of a picture `height` rows high shrunk from `from` pixels across to `to`:
  // in proportion, rounded to the nearest row, at least one.
  static std::uint64_t HeightFor(std::uint32_t from, std::uint64_t height, std::uint32_t to);

  // `to` is at most `from`; `palette` gives index i's colour as 0xRRGGBB. `next` gets rows of
  // `to` pixels of three bytes each.
  ShrinkStep(std::uint32_t from, std::uint64_t height, std::uint32_t to, std::span<const std::uint32_t> palette,
             PixelRowSink next);
  // A row of `from` palette indices; false once a row could not go, or after the last.
  bool Row(std::span<const std::uint8_t> pixels);
  // Whether every row came and went.
  bool Finished() const { return rowsIn_ == height_ && rowsOut_ == outHeight_; }

 private:
  // Where a source pixel's span falls among the pixels of the result: the first it touches
  // and its weight there, and what of it falls in the next.
  struct Share {
    std::uint32_t at = 0;
    std::uint64_t here = 0, next = 0;
  };
  bool Emit(std::vector<double>& sums);

  std::uint32_t from_, to_;
  std::uint64_t height_, outHeight_;
  std::vector<Share> across_;
  std::vector<std::array<double, 3>> linear_;  // each palette index in linear light
  PixelRowSink next_;
  std::vector<double> row_, current_, following_;  // a row's sums across; two rows of the result
  std::vector<std::uint8_t> out_;
  std::uint64_t rowsIn_ = 0, rowsOut_ = 0;
};

}  // namespace tavix
