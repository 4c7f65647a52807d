#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

struct Console;
struct ProgramState;

// What a search looks for: a text in code page 437, and whether its case counts, which it
// does once the text holds a capital.
struct SearchText {
  std::string text;
  bool exactCase = false;
};
SearchText MakeSearchText(std::string typed);

// Where a search found its text: the document line, and the place in what the view shows of
// it (0-based).
struct SearchMatch {
  std::int64_t line = 0;
  std::size_t at = 0;
};

// The first place at or after `from` in `shown` where the text stands, or npos.
std::size_t FindAfter(std::string_view shown, const SearchText& s, std::size_t from);
// The last place before `before` (npos: anywhere), or npos.
std::size_t FindBefore(std::string_view shown, const SearchText& s, std::size_t before);

// How a found text's cells are marked: their colours swapped, without bright or blink, and
// black on grey where that leaves nothing to read.
std::uint8_t MarkedAttr(std::uint8_t attr);

// Asks in a window over the view for the text to look for, then puts the screen back. `key`
// is 13 with `text` as typed (perhaps empty), or the key that cancelled (27).
void AskSearchText(Console& con, ProgramState& state, std::string& text, int& key);

}  // namespace tavix
