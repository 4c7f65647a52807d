#pragma once
#include <string>
#include <string_view>

namespace tavix {

struct Console;

// "Tavix <version> ß2 ■ ... ■ ": what stands before the file name on row 1, 38 characters
// with a version of three.
std::string TitleText();
// Row 1: the title text and the name, cut or padded to 79 characters; column 80 blank.
void DrawTitleBar(Console& con, std::string_view name, int row = 1);
// Row 25: the command list and the empty "Line ... of ..." fields.
void DrawStatusBar(Console& con);
// A number right-aligned in 5 columns; of a longer number the last 5 digits.
std::string NumberField(long n);

// A name from the Linux command line (UTF-8) as the title line shows it: in code page 437,
// in upper case where the code page has the capital, with "?" for a character it lacks and
// for a byte that is not UTF-8.
std::string TitleName(std::string_view utf8);

}  // namespace tavix
