#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace tavix {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr std::size_t kPageBytes = kScreenRows * kScreenCols * 2;

// One 80x25 text page laid out as PC text memory: character byte, then attribute byte.
struct VideoPage {
  std::array<std::uint8_t, kPageBytes> bytes{};

  // Rows and columns are 1-based as everywhere in the program.
  static constexpr std::size_t Offset(int row, int col) {
    return static_cast<std::size_t>(((row - 1) * kScreenCols + (col - 1)) * 2);
  }
  std::uint8_t& Char(int row, int col) { return bytes[Offset(row, col)]; }
  std::uint8_t& Attr(int row, int col) { return bytes[Offset(row, col) + 1]; }
  std::uint8_t Char(int row, int col) const { return bytes[Offset(row, col)]; }
  std::uint8_t Attr(int row, int col) const { return bytes[Offset(row, col) + 1]; }

  bool operator==(const VideoPage&) const = default;
};

}  // namespace tavix
