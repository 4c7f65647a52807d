#pragma once
#include <array>
#include <cstdint>

namespace tavix {

// The value of a digit of an "@X" colour code, -1 for a byte that is none: only "0" to "9"
// and upper-case "A" to "F" count. A lookup, so that a scan costs no branches.
inline constexpr std::array<std::int8_t, 256> kCodeDigitValue = [] {
  std::array<std::int8_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                     : -1);
  return t;
}();
inline int CodeDigitValue(char c) { return kCodeDigitValue[static_cast<unsigned char>(c)]; }

}  // namespace tavix
