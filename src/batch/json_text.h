#pragma once
#include <string>
#include <string_view>

namespace tavix::batch {

// A JSON string, quotes included, for bytes that ought to be UTF-8 (a name, a SAUCE field):
// valid JSON in valid UTF-8 whatever the bytes hold, and reversible.
// - '"' and '\' are escaped, and so are the control characters (C0, DEL and C1, so that none
//   reaches a terminal) and U+2028 and U+2029, as \uXXXX.
// - Each byte that is not part of valid UTF-8 (a stray or cut-off byte, an overlong form, an
//   encoded surrogate, a value above U+10FFFF) is written as \udcXX, XX being the byte: the
//   lone low surrogate U+DC00 plus the byte, which no valid UTF-8 holds. Reading the value
//   back, each such surrogate is that byte again and every other character its UTF-8 (as
//   Python's os.fsencode does with the decoded string).
std::string JsonString(std::string_view bytes);

}  // namespace tavix::batch
