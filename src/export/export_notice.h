#pragma once
#include <string_view>

namespace tavix {

struct Console;

// The red two-line notice of the export commands (rows 13 and 14 of a box at rows 12-15,
// columns 34-69). It sounds tone `tone`, or the console bell when 0, stays until Esc and
// then puts back the screen it covered.
void ExportNotice(Console& con, std::string_view first, int firstCol, std::string_view second, int secondCol, int tone);

// The notice for a failed export, with the words of the shared error code and tone 2.
void ExportFailureNotice(Console& con, int sharedCode);

}  // namespace tavix
