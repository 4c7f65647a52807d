#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavix {

// The glyph a PC shows for a character code, as UTF-8. Code 0 shows as a space and the
// control codes as their graphic glyphs, so no byte of a page ever reaches the terminal
// as a control character.
std::string_view Cp437ToUtf8(std::uint8_t code);
// The Unicode code point of that glyph.
char32_t Cp437ToUnicode(std::uint8_t code);
// The character code whose glyph is `cp`, for typed input; none when the code page lacks it.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t cp);
// The small letter of a capital the code page has with its small letter (A to Z, Ç, Ü, É, Ä,
// Å, Æ, Ö, Ñ, Σ, Φ); any other code is its own.
std::uint8_t Cp437Small(std::uint8_t code);

// Text typed in UTF-8 (a command line's) in code page 437; none when it is not valid UTF-8 or
// has a character the code page lacks.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace tavix
