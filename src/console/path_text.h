#pragma once

#include <string>
#include <string_view>

namespace tavix {

// Splits a DOS path into drive letter, directory and name. Each output text
// receives its whole part; the lengths are reported as well. driveFlag is 1
// when a drive letter was given. A directory that is the root reads "\".
void SplitPath(std::string_view path, std::string& drive, int& driveFlag, std::string& dir, int& dirLength,
               std::string& name, int& nameLength);

// Drops codes 0-32 from the start (mode bit 0) and/or the end (mode bit 1).
// The kept characters move to the start of `text`, whose size stays the same;
// what lies after them is left as it was. length = number kept.
void TrimText(std::string& text, int mode, int& length);

// Field n (1-based) of `text`, split at the first character of `delimiter`.
// start is 1-based; a missing field gives start = text size + 1, length 0,
// and so does n < 1. An empty delimiter gives length -1, start untouched.
void NthField(std::string_view text, std::string_view delimiter, int n, int& start, int& length);

// `text` without codes 0-32 at either end.
std::string Strip(std::string_view text);

}  // namespace tavix
