#pragma once
#include <string>
#include <string_view>

namespace tavix {

struct CommandTail {
  std::string fileSpec;  // first field, upper case, trimmed
  std::string option;    // text between the first and second "/", untouched
};

// Reads a DOS command tail: upper-cased, trimmed, split at "/".
CommandTail ReadCommandTail(std::string_view tail);

}  // namespace tavix
