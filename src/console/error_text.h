#pragma once

#include <string>

namespace tavix {

// Words for the shared error code. Codes of 128 and above read as 127,
// which has no message of its own.
std::string ErrorText(int code);

// The system's own words for an error number (errno), in English whatever the locale, so that
// messages read the same everywhere: "No such file or directory".
std::string SystemErrorText(int error);

}  // namespace tavix
