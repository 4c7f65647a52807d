#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/line_helpers.h"

namespace tavix::testing {

// The lines as the viewer's document cuts them out of the whole file at once.
inline std::vector<std::string> DocumentLines(const std::string& bytes) {
  std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
  if (block.size() % 2) block.push_back(0);
  const int n = CountLines(block, bytes.size());
  const auto last = TextEnd(block, block.size());
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    std::string line(static_cast<std::size_t>(LineLength(block, last, i)), ' ');
    CopyLine(line, block, i);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tavix::testing
