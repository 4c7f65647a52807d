#pragma once

#include <string>

namespace tavix {

// Words for the shared error code. Codes of 128 and above read as 127,
// which has no message of its own.
std::string ErrorText(int code);

}  // namespace tavix
