#pragma once
#include <string>
#include <string_view>

namespace tavix {

struct Console;

// Asks in a window titled `title` for the name of a new file (1-60 characters, upper-cased)
// and refuses names that exist. `key` is 13 with the accepted `name`, or the key that
// cancelled the prompt.
void ASKOUTPUT(Console& con, std::string_view title, std::string& name, int& key);

}  // namespace tavix
