#include "picture/pixel_steps.h"

#include <algorithm>
#include <cmath>

namespace tavix {
namespace {

double Decoded(std::uint32_t channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// sRGB levels by linear light in steps of 1/kSteps: the level nearest to the middle of each
// step, never more than one level from the nearest to any light within it.
constexpr int kSteps = 1 << 16;

std::vector<std::uint8_t> MakeLevels() {
  std::vector<std::uint8_t> levels(kSteps + 1);
  int level = 0;
  for (int step = 0; step <= kSteps; ++step) {
    const double linear = (step + 0.5) / kSteps;
    // The level ends halfway to the next.
    const auto end = [](int l) { return Decoded(static_cast<std::uint32_t>(l)) / 2 + Decoded(l + 1u) / 2; };
    while (level < 255 && linear > end(level)) ++level;
    levels[static_cast<std::size_t>(step)] = static_cast<std::uint8_t>(level);
  }
  return levels;
}

std::uint8_t Encoded(double linear) {
  static const std::vector<std::uint8_t> kLevels = MakeLevels();
  return kLevels[static_cast<std::size_t>(std::clamp(linear, 0.0, 1.0) * kSteps)];
}

}  // namespace

void UnpackNibbles(std::span<const std::uint8_t> packed, std::span<std::uint8_t> pixels) {
  for (std::size_t x = 0; x < pixels.size(); ++x) {
    const std::uint8_t pair = packed[x / 2];
    pixels[x] = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
  }
}

bool ScaleStep::Row(std::span<const std::uint8_t> pixels) {
  const auto factor = static_cast<std::size_t>(factor_);
  wide_.resize(pixels.size() * factor);
  for (std::size_t x = 0; x < pixels.size(); ++x) std::fill_n(wide_.begin() + x * factor, factor, pixels[x]);
  for (int copy = 0; copy < factor_; ++copy)
    if (!next_(wide_)) return false;
  return true;
}

std::vector<std::uint8_t> ScalePixels(std::span<const std::uint8_t> pixels, std::size_t width, int factor) {
  std::vector<std::uint8_t> out;
  out.reserve(pixels.size() * static_cast<std::size_t>(factor * factor));
  ScaleStep step(factor, [&](std::span<const std::uint8_t> row) {
    out.insert(out.end(), row.begin(), row.end());
    return true;
  });
  for (std::size_t at = 0; width > 0 && at + width <= pixels.size(); at += width) step.Row(pixels.subspan(at, width));
  return out;
}

std::uint64_t ShrinkStep::HeightFor(std::uint32_t from, std::uint64_t height, std::uint32_t to) {
  if (from == 0) return 1;
  return std::max<std::uint64_t>(1, (2 * height * to + from) / (2 * std::uint64_t{from}));
}

ShrinkStep::ShrinkStep(std::uint32_t from, std::uint64_t height, std::uint32_t to,
                       std::span<const std::uint32_t> palette, PixelRowSink next)
    : from_(from),
      to_(std::min(to, from)),
      height_(height),
      outHeight_(HeightFor(from, height, to_)),
      across_(from),
      next_(std::move(next)),
      row_(std::size_t{to_} * 3 + 3),
      current_(row_.size()),
      following_(row_.size()),
      out_(std::size_t{to_} * 3) {
  // Source pixel c spans [c to, (c + 1) to) and pixel i of the result [i from, (i + 1) from):
  // no wider than one of the result, a source pixel touches two of them at most.
  for (std::uint32_t c = 0; c < from_; ++c) {
    const std::uint64_t start = std::uint64_t{c} * to_;
    Share& share = across_[c];
    share.at = static_cast<std::uint32_t>(start / from_);
    share.here = std::min<std::uint64_t>(start + to_, (std::uint64_t{share.at} + 1) * from_) - start;
    share.next = to_ - share.here;
  }
  for (const std::uint32_t rgb : palette)
    linear_.push_back({Decoded(rgb >> 16 & 0xFF), Decoded(rgb >> 8 & 0xFF), Decoded(rgb & 0xFF)});
}

bool ShrinkStep::Row(std::span<const std::uint8_t> pixels) {
  if (rowsIn_ == height_ || pixels.size() != from_) return false;
  std::fill(row_.begin(), row_.end(), 0.0);
  for (std::uint32_t c = 0; c < from_; ++c) {
    const std::array<double, 3>& colour = linear_[pixels[c] < linear_.size() ? pixels[c] : 0];
    const Share& share = across_[c];
    double* at = row_.data() + std::size_t{share.at} * 3;
    const auto here = static_cast<double>(share.here), next = static_cast<double>(share.next);
    for (int ch = 0; ch < 3; ++ch) {
      at[ch] += here * colour[ch];
      at[ch + 3] += next * colour[ch];
    }
  }
  // The same across the rows: source row r spans [r outHeight, (r + 1) outHeight), row j of
  // the result [j height, (j + 1) height).
  const std::uint64_t start = rowsIn_ * outHeight_, end = start + outHeight_;
  const std::uint64_t boundary = (start / height_ + 1) * height_;
  const auto here = static_cast<double>(std::min(end, boundary) - start);
  const auto next = static_cast<double>(end > boundary ? end - boundary : 0);
  for (std::size_t i = 0; i < row_.size(); ++i) current_[i] += here * row_[i];
  if (next > 0)
    for (std::size_t i = 0; i < row_.size(); ++i) following_[i] += next * row_[i];
  ++rowsIn_;
  if (end < boundary) return true;
  const bool sent = Emit(current_);
  std::swap(current_, following_);
  std::fill(following_.begin(), following_.end(), 0.0);
  return sent;
}

bool ShrinkStep::Emit(std::vector<double>& sums) {
  if (rowsOut_ == outHeight_) return false;
  const double weight = static_cast<double>(from_) * static_cast<double>(height_);
  for (std::size_t i = 0; i < out_.size(); ++i) out_[i] = Encoded(sums[i] / weight);
  ++rowsOut_;
  return next_(out_);
}

}  // namespace tavix
