#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace tavix {

struct Console;

// The Dirs/Drives box as a list of `count` 12-character records in rows top to bottom from
// column `left`, with its scroll bar in column left + 15. Sets `name` to the chosen record,
// or empty when the user left it; after a click on another element of the dialog, `result`
// is 5 to 9 and `name` is untouched. With no records it returns an empty name at once.
void DIRLIST(Console& con, int mouse, std::string& name, std::span<const std::uint8_t> records, int count, int& result,
             int& ascii, int& scan, int top, int left, int bottom, std::uint8_t trackAttr, std::uint8_t entryAttr,
             std::uint8_t highlightAttr, int page, int fast, bool& pointerShown);

}  // namespace tavix
