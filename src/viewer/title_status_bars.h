#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

struct Console;

// "Tavix <version> ß<beta> ■ ... ■ ": what stands before the file name on row 1, 38
// characters, the name, version and beta padded or cut to 12.
std::string TitleText();
// Row 1: the title text and the name, cut or padded to 79 characters; column 80 blank.
void DrawTitleBar(Console& con, std::string_view name, int row = 1);
// Row 25: the command list and the empty "Line ... of ..." fields.
void DrawStatusBar(Console& con);
// A number right-aligned in 5 columns; of a longer number the last 5 digits.
std::string NumberField(long n);
// Row 25 from column 56 to 80: "Line L of N" with L the last line shown and N the count (-1
// while the lines are still being counted, shown blank), in fields of 5 columns at 65 and 74.
// A number of more than 5 digits widens the text to the room it needs, so no number is ever
// shown cut.
std::string LineNumbersText(std::int64_t last, std::int64_t count);
inline constexpr int kLineNumbersColumn = 56;

// A name from the Linux command line (UTF-8) as the title line shows it: in code page 437,
// in upper case where the code page has the capital, with "?" for a character it lacks and
// for a byte that is not UTF-8.
std::string TitleName(std::string_view utf8);

}  // namespace tavix
