#pragma once
// A second reading of the dialects Tavix writes, made from their published descriptions
// alone and sharing nothing with the program's readers: what a file draws as a grid of
// (character, attribute) cells, as a caller's ANSI-BBS terminal would show it. Test code:
// it takes a whole file at once and trusts its SAUCE record.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavix::testing {

enum class RefDialect { kPcboard, kAnsi, kAvatar, kWildcat, kTelegard, kPipe, kCtrlA, kBin, kXbin, kText };

// The dialect of a --from name; none for a dialect this reader does not know.
std::optional<RefDialect> RefDialectNamed(std::string_view name);

struct RefCell {
  std::uint8_t ch = 0x20;
  std::uint8_t attr = 0x07;
  friend bool operator==(RefCell, RefCell) = default;
};

struct RefFont {
  int height = 16;
  int glyphs = 256;
  std::vector<std::uint8_t> bits;  // glyphs * height bytes
};

struct RefScreen {
  int width = 80;
  std::vector<std::vector<RefCell>> rows;                              // each `width` cells
  bool ice = false;                                                    // bit 7 is a bright background, not blink
  std::optional<std::array<std::array<std::uint8_t, 3>, 16>> palette;  // 6-bit RGB, XBin's own
  std::optional<RefFont> font;
};

// A whole file of `dialect`, its SAUCE record (if any) included.
RefScreen ReferenceRead(RefDialect dialect, std::string_view file);

}  // namespace tavix::testing
