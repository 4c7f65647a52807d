#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/picture_reading.h"

namespace tavix::testing {

// A PNG decoded whole into 8-bit RGB.
struct RgbImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = rgb.data() + (std::size_t{y} * width + x) * 3;
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
};

inline bool ReadPngImage(const std::filesystem::path& path, RgbImage& image, std::string& error) {
  PngSize size;
  image = {};
  const bool read = ReadPngRows(
      path, size,
      [&](std::uint32_t, const std::uint8_t* row) {
        image.rgb.insert(image.rgb.end(), row, row + std::size_t{size.width} * 3);
      },
      error);
  image.width = size.width;
  image.height = size.height;
  return read;
}

inline std::string Hex6(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", rgb);
  return text;
}

// What differs between `scaled` and `whole` with each pixel of it a block of `factor` by
// `factor`: the size, and each pixel against its block's. Empty when none.
inline std::string ScaledDifferences(const RgbImage& whole, const RgbImage& scaled, std::uint32_t factor) {
  if (scaled.width != whole.width * factor || scaled.height != whole.height * factor)
    return "size " + std::to_string(scaled.width) + "x" + std::to_string(scaled.height) + ", not " +
           std::to_string(whole.width * factor) + "x" + std::to_string(whole.height * factor);
  std::string differences;
  int shown = 0;
  for (std::uint32_t y = 0; y < scaled.height; ++y)
    for (std::uint32_t x = 0; x < scaled.width; ++x)
      if (scaled.At(x, y) != whole.At(x / factor, y / factor) && ++shown <= 10)
        differences += "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + Hex6(scaled.At(x, y)) +
                       ", not " + Hex6(whole.At(x / factor, y / factor)) + "\n";
  return differences;
}

inline double Linear(std::uint32_t channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline double Srgb(double linear) {
  return 255 * (linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055);
}

// What differs between `thumbnail` and `whole` scaled down to its width by averaging in
// linear light: the height in proportion (rounded, at least 1), and each pixel against the
// area of `whole` it covers, each pixel there weighed by how much of it lies inside, within
// one step of each channel.
inline std::string ThumbnailDifferences(const RgbImage& whole, const RgbImage& thumbnail) {
  const std::uint32_t wantHeight = std::max<std::uint32_t>(
      1, static_cast<std::uint32_t>(std::lround(double(whole.height) * thumbnail.width / whole.width)));
  if (thumbnail.width == 0 || thumbnail.width > whole.width || thumbnail.height != wantHeight)
    return "size " + std::to_string(thumbnail.width) + "x" + std::to_string(thumbnail.height) + ", wanted " +
           std::to_string(thumbnail.width) + "x" + std::to_string(wantHeight);
  const double sx = double(whole.width) / thumbnail.width, sy = double(whole.height) / thumbnail.height;
  std::string differences;
  int shown = 0;
  for (std::uint32_t j = 0; j < thumbnail.height; ++j) {
    const double y0 = j * sy, y1 = (j + 1) * sy;
    for (std::uint32_t i = 0; i < thumbnail.width; ++i) {
      const double x0 = i * sx, x1 = (i + 1) * sx;
      double sum[3] = {}, weight = 0;
      for (auto y = static_cast<std::uint32_t>(y0); y < whole.height && y < y1; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (auto x = static_cast<std::uint32_t>(x0); x < whole.width && x < x1; ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const std::uint32_t rgb = whole.At(x, y);
          for (int ch = 0; ch < 3; ++ch) sum[ch] += w * Linear(rgb >> (16 - 8 * ch) & 0xFF);
          weight += w;
        }
      }
      const std::uint32_t got = thumbnail.At(i, j);
      for (int ch = 0; ch < 3; ++ch) {
        const double want = Srgb(sum[ch] / weight);
        if (std::abs(double(got >> (16 - 8 * ch) & 0xFF) - want) > 1.0 && ++shown <= 10) {
          differences += "pixel " + std::to_string(i) + "," + std::to_string(j) + ": " + Hex6(got) + ", channel " +
                         std::to_string(ch) + " wanted " + std::to_string(want) + "\n";
          break;
        }
      }
    }
  }
  return differences;
}

}  // namespace tavix::testing
