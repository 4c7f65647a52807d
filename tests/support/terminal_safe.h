#pragma once
#include <string_view>

#include "text/utf8_text.h"

namespace tavix::testing {

// Whether `text` is UTF-8 without a control character, but for those in `allowed`.
inline bool TerminalSafe(std::string_view text, std::u32string_view allowed = {}) {
  while (!text.empty()) {
    const Utf8Step step = NextUtf8(text);
    if (!step.valid || (IsControlCharacter(step.value) && allowed.find(step.value) == std::u32string_view::npos))
      return false;
    text.remove_prefix(step.length);
  }
  return true;
}

}  // namespace tavix::testing
