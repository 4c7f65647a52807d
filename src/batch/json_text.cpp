#include "batch/json_text.h"

#include <cstdio>

#include "text/utf8_text.h"

namespace tavix::batch {
namespace {

void AppendEscape(std::string& out, unsigned unit) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", unit);
  out += escaped;
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  while (!bytes.empty()) {
    const Utf8Step step = NextUtf8(bytes);
    const char32_t c = step.value;
    if (!step.valid)
      AppendEscape(out, 0xDC00 + c);
    else if (c == '"' || c == '\\')
      out += '\\', out += static_cast<char>(c);
    else if (IsControlCharacter(c) || c == 0x2028 || c == 0x2029)
      AppendEscape(out, c);
    else
      out.append(bytes.substr(0, step.length));
    bytes.remove_prefix(step.length);
  }
  return out + "\"";
}

}  // namespace tavix::batch
