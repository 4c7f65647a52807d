#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

struct Console;

// The window a prompt for a name or a text stands in, titled `title`, and its field.
void PromptWindow(Console& con, std::string_view title);
inline constexpr int kPromptRow = 10, kPromptCol = 11, kPromptWidth = 60;
inline constexpr std::uint8_t kPromptFieldAttr = 0x31;

// Asks in a window titled `title` for the name of a new file (1-60 characters, upper-cased)
// and refuses names that exist. `key` is 13 with the accepted `name`, or the key that
// cancelled the prompt.
void ASKOUTPUT(Console& con, std::string_view title, std::string& name, int& key);

}  // namespace tavix
