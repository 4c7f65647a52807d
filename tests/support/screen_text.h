#pragma once
#include <string>

#include "machine/video_page.h"

namespace tavix::testing {

// The characters of one row (or of columns from..to), as bytes.
inline std::string RowText(const VideoPage& page, int row, int from = 1, int to = kScreenCols) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(page.Char(row, c));
  return s;
}

// Whether every cell of the range has this attribute.
inline bool RowAttrIs(const VideoPage& page, int row, int from, int to, std::uint8_t attr) {
  for (int c = from; c <= to; ++c)
    if (page.Attr(row, c) != attr) return false;
  return true;
}

}  // namespace tavix::testing
