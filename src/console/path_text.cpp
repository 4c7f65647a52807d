/*
 * Cuts DOS paths and delimited texts into parts and trims them, keeping nothing between calls.
 * TrimText and Strip share one range finder: the first shifts the kept characters inside the
 * caller's buffer, the second returns a new string. Positions are zero-based inside and one-based
 * where NthField reports them.
 */
#include "console/path_text.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tavix {

namespace {

// Without the cast, codes 128-255 would be negative where char is signed and would pass as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// [first, last) of the characters kept when trimming the chosen ends.
std::pair<std::size_t, std::size_t> KeptRange(std::string_view text, bool front, bool back) {
  std::size_t first = 0;
  std::size_t last = text.size();
  if (front) {
    while (first < last && IsBlank(text[first])) ++first;
  }
  if (back) {
    while (last > first && IsBlank(text[last - 1])) --last;
  }
  return {first, last};
}

}  // namespace

void SplitPath(std::string_view path, std::string& drive, int& driveFlag, std::string& dir, int& dirLength,
               std::string& name, int& nameLength) {
  drive.clear();
  dir.clear();
  const std::size_t sep = path.find_last_of("\\:");
  name = std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));

  // A colon in first place names no drive; the rest of the path still splits.
  std::size_t colon = std::string_view::npos;
  if (sep != std::string_view::npos) {
    colon = path[sep] == ':' ? sep : path.find(':');
    // C:\A\F.TXT gives the directory \A. In C:\F.TXT nothing lies between colon and separator, so
    // the root is written out; C:F.TXT leaves it empty.
    if (path[sep] == '\\') {
      const std::size_t from = colon == std::string_view::npos ? 0 : colon + 1;
      dir = sep > from ? std::string(path.substr(from, sep - from)) : std::string("\\");
    }
  }
  if (colon != std::string_view::npos && colon > 0) drive = std::string(1, path[colon - 1]);

  driveFlag = drive.empty() ? 0 : 1;
  dirLength = static_cast<int>(dir.size());
  nameLength = static_cast<int>(name.size());
}

void TrimText(std::string& text, int mode, int& length) {
  // With mode 3, two blanks, AB and a blank give length 2 and leave ABAB and the blank.
  const auto [first, last] = KeptRange(text, (mode & 1) != 0, (mode & 2) != 0);
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(first), text.begin() + static_cast<std::ptrdiff_t>(last),
            text.begin());
  length = static_cast<int>(last - first);
}

void NthField(std::string_view text, std::string_view delimiter, int n, int& start, int& length) {
  if (delimiter.empty()) {
    length = -1;
    return;
  }
  const char delim = delimiter.front();
  std::size_t from = 0;
  for (int field = 1; n >= 1; ++field) {
    // A delimiter at the very end opens an empty last field: in "A," field 2 gives start 3 and
    // length 0, just as a missing field does.
    const std::size_t end = text.find(delim, from);
    if (field == n) {
      start = static_cast<int>(from) + 1;
      length = static_cast<int>((end == std::string_view::npos ? text.size() : end) - from);
      return;
    }
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  start = static_cast<int>(text.size()) + 1;
  length = 0;
}

std::string Strip(std::string_view text) {
  const auto [first, last] = KeptRange(text, true, true);
  return std::string(text.substr(first, last - first));
}

}  // namespace tavix
