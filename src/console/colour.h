#pragma once
#include <cstdint>

#include "console/screen.h"

namespace tavix {

// Foreground 0-31 (16-31 blinking) and background 0-15, as the program holds colours.
struct Colour {
  int fg = 7;
  int bg = 0;
  std::uint8_t Attr() const { return MakeAttr(fg, bg); }
  bool operator==(const Colour&) const = default;
};

}  // namespace tavix
