/*
 * Splits a DOS path purely as text, without touching the disk: "." and ".." stay as ordinary
 * components and letter case is kept.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// A DOS path taken apart: drive, whether it starts at the root, its components.
struct ParsedPath {
  bool badDrive = false;
  bool absolute = false;
  std::vector<std::string> parts;

  explicit ParsedPath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
      // Clearing bit 0x20 folds case: 'c' (0x63) becomes 'C' (0x43).
      badDrive = (path[0] & 0xDF) != 'C';
      path.remove_prefix(2);
    }
    absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find_first_of("\\/", start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view part = path.substr(start, end - start);
      // Empty pieces are dropped, so "\A\\B\" gives just A and B.
      if (!part.empty()) parts.emplace_back(part);
      start = end + 1;
    }
  }
};

inline bool HasWildcard(std::string_view name) { return name.find_first_of("?*") != std::string_view::npos; }

}  // namespace tavix
