#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tavix {

struct Console;
class Document;

// Writes lines 1..lineCount, each converted and ended by CR LF, to a new file, under the
// "Creating file" window; the ANSI conversion carries the terminal's blink from line to line.
// Returns 0, or the shared error code (for ErrorText) of the failure; a failed export leaves
// no file behind and never touches an existing one.
int EXPORT(Console& con, std::string_view name, int lineCount, int mode,
           const std::function<std::string(int)>& getLine);
int EXPORT(Console& con, std::string_view name, const Document& doc, int mode);

}  // namespace tavix
