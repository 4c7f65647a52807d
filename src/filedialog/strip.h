#pragma once
#include <string>

namespace tavix {

// Removes the characters 0-32 at both ends of the text.
void STRIP(std::string& text);

}  // namespace tavix
