#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::testing {

// The VGA board's colours, written out here so the program's own table is checked.
inline constexpr std::uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A cell as an onlooker sees it: its glyph and its VGA colours. Code 0 and the space share a
// glyph, so cells are compared by glyph, not by code.
struct SeenCell {
  char32_t glyph = U' ';
  std::uint32_t fg = 0, bg = 0;  // 0xRRGGBB
  bool blinks = false;
  bool operator==(const SeenCell&) const = default;
};
using SeenRows = std::vector<std::vector<SeenCell>>;

std::string Describe(const SeenCell& cell);

// The cells of --cat's output (UTF-8 and SGR with the 16 colours, one line a row), as a
// terminal would show them; bright backgrounds (100 to 107) are --blink=ice's.
SeenRows CellsOfCat(std::string_view out);

// A PNG decoded by libpng, expanded to 8-bit RGB (or, without `expand`, as it is stored),
// one row at a time. False, with `error`, when it is no valid PNG.
struct PngSize {
  std::uint32_t width = 0, height = 0;
};
bool ReadPngRows(const std::filesystem::path& path, PngSize& size,
                 const std::function<void(std::uint32_t y, const std::uint8_t* rgb)>& row, std::string& error,
                 bool expand = true);

// What differs between the PNG at `path` and `rows` drawn in a font of `width` x `height`
// cells whose glyphs `pixel` gives (code, x, y): the size, and each pixel against its
// cell's foreground or background; cells past a row's end are all black. Empty when none.
std::string PngDifferences(const std::filesystem::path& path, const SeenRows& rows, int width, int height,
                           const std::function<bool(std::uint8_t code, int x, int y)>& pixel);

// The page in a real headless Chromium, read back character by character: each <pre> row's
// glyphs with their computed colours (the background of the nearest element that has one)
// at the start of any animation, and whether the glyph's colour goes transparent half a
// blink on. Also checks that every glyph sits on the grid of 80 columns and 16-pixel rows;
// `layout` gets what did not. None, and `why` says it, when no browser can be run here.
std::optional<SeenRows> ReadPageInBrowser(const std::filesystem::path& page, const std::filesystem::path& workDir,
                                          std::string& layout, std::string& why);

// Why there is no Chromium here, or empty when there is one.
std::string BrowserMissing();

}  // namespace tavix::testing
