#include "text/utf8_text.h"

#include <cstdint>

namespace tavix {

Utf8Step NextUtf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  const Utf8Step invalid{false, lead, 1};
  if (lead < 0x80) return {true, lead, 1};
  std::size_t length = 0;
  char32_t value = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, value = lead & 0x1F, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, value = lead & 0x0F, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, value = lead & 0x07, least = 0x10000;
  else
    return invalid;
  if (bytes.size() < length) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if ((c & 0xC0) != 0x80) return invalid;
    value = value << 6 | (c & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
  return {true, value, length};
}

std::string PrintableText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Step step = NextUtf8(bytes);
    if (step.valid && !IsControlCharacter(step.value))
      out.append(bytes.substr(0, step.length));
    else
      out += '?';
    bytes.remove_prefix(step.length);
  }
  return out;
}

}  // namespace tavix
