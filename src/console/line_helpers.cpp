#include "console/line_helpers.h"

#include <algorithm>
#include <optional>

namespace tavix {

namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kEof = 26;

std::size_t FindCr(std::span<const std::uint8_t> bytes, std::size_t from) {
  const auto it = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), kCr);
  return static_cast<std::size_t>(it - bytes.begin());
}

struct LineOrigin {
  std::size_t start;   // two bytes after the CR ending the line before
  std::size_t search;  // where the CR ending this line is looked for
};

// The search starts right after the previous CR, not at `start`: a CR
// directly after a CR ends the next line, which is then empty.
std::optional<LineOrigin> FindLine(std::span<const std::uint8_t> bytes, int n) {
  LineOrigin origin{0, 0};
  for (int skipped = 1; skipped < n; ++skipped) {
    const std::size_t cr = FindCr(bytes, origin.search);
    if (cr == bytes.size()) return std::nullopt;
    origin = {cr + 2, cr + 1};
  }
  return origin;
}

}  // namespace

std::int32_t TextEnd(std::span<const std::uint8_t> block, std::size_t size) {
  size = std::min(size, block.size());
  if (size == 0) return -1;
  std::size_t last = size - 1;
  while (last > 0 && block[last] == 0) --last;
  const auto offset = static_cast<std::int32_t>(last);
  return block[last] == kEof ? offset - 1 : offset;
}

int CountLines(std::span<const std::uint8_t> block, std::size_t size) {
  const auto bytes = block.first(std::min(size, block.size()));
  if (bytes.empty()) return 0;
  int count = 1;
  for (std::size_t cr = FindCr(bytes, 0); cr < bytes.size(); cr = FindCr(bytes, cr + 1)) {
    const std::size_t after = bytes.size() - cr - 1;
    if (after == 0 || (after == 1 && bytes[cr + 1] == kLf)) break;
    ++count;
  }
  return count;
}

std::int32_t LineLength(std::span<const std::uint8_t> block, std::int32_t lastOffset, int n) {
  if (n < 1 || lastOffset < 0) return 0;
  const auto text = block.first(std::min(static_cast<std::size_t>(lastOffset) + 1, block.size()));
  const auto line = FindLine(text, n);
  if (!line) return 0;
  const std::size_t end = FindCr(text, line->search);
  return end > line->start ? static_cast<std::int32_t>(end - line->start) : 0;
}

void CopyLine(std::string& line, std::span<const std::uint8_t> block, int n) {
  if (n < 1) return;
  const auto origin = FindLine(block, n);
  if (!origin || origin->start >= block.size()) return;
  const std::size_t count = std::min(line.size(), block.size() - origin->start);
  std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(origin->start), count, line.begin());
}

}  // namespace tavix
