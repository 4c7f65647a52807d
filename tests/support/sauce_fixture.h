#pragma once
#include <string>

namespace tavix::testing {

inline std::string Padded(std::string text, std::size_t width, char pad) {
  text.resize(width, pad);
  return text;
}

// What follows the text of a file with a SAUCE record: the mark, `comments` comment lines
// and the 128-byte record. Line ends and marks inside them make sure nobody reads them as
// the text's ending.
inline std::string SauceTail(int comments = 0, const std::string& title = "Title \x1a\r\n") {
  std::string record =
      "SAUCE00" + Padded(title, 35, ' ') + Padded("Author", 20, '\0') + Padded("Group", 20, ' ') + "19940317";
  record = Padded(record, 128, '\0');
  record[104] = static_cast<char>(comments);
  record[127] = '\x1a';
  std::string block;
  if (comments > 0) {
    block = "COMNT";
    for (int i = 0; i < comments; ++i) block += Padded("comment\r\n", 64, ' ');
  }
  return "\x1a" + block + record;
}

}  // namespace tavix::testing
