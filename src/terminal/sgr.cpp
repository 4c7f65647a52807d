/*
 * Builds the escape sequences that take a terminal from one PC attribute byte to the next.
 * AppendSgr compares the two bytes and has Foreground and Background write the parts that changed,
 * as 16-colour codes or 24-bit values. Nothing is remembered between calls, so the caller must
 * pass the attribute it last sent.
 */
#include "terminal/sgr.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace tavix {
namespace {

constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The PC orders colour bits blue, green, red; ANSI orders them red, green, blue.
constexpr int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void AppendParam(std::string& out, bool& first, const std::string& p) {
  out += first ? "" : ";";
  out += p;
  first = false;
}

// For example, base 38 with colour 6 (AA5500h) gives 38;2;170;85;0.
std::string Rgb(int base, int pc) {
  std::uint32_t c = kVgaPalette[pc];
  return std::to_string(base) + ";2;" + std::to_string(c >> 16) + ";" +
         std::to_string((c >> 8) & 0xFF) + ";" + std::to_string(c & 0xFF);
}

std::string Foreground(int fg, bool truecolor) {
  if (truecolor) return Rgb(38, fg);
  return std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg & 7));
}

std::string Background(int bg, bool truecolor) {
  if (truecolor) return Rgb(48, bg);
  return std::to_string(40 + AnsiColour(bg));
}

}  // namespace

// From 07h to 1Fh, without truecolor, both colours change and the parameters are 97;44.
void AppendSgr(std::string& out, std::optional<std::uint8_t> last, std::uint8_t next, bool truecolor) {
  if (last && *last == next) return;
  // The reset that ends blinking also drops both colours, so they are sent again even if
  // unchanged.
  const bool reset = !last || ((*last & 0x80) && !(next & 0x80));
  const int fg = next & 0x0F, bg = (next >> 4) & 7;
  bool first = true;
  out += "\x1b[";
  if (reset) AppendParam(out, first, "0");
  if (reset || (*last & 0x0F) != fg) AppendParam(out, first, Foreground(fg, truecolor));
  if (reset || ((*last >> 4) & 7) != bg) AppendParam(out, first, Background(bg, truecolor));
  if ((next & 0x80) && (reset || !(*last & 0x80))) AppendParam(out, first, "5");
  out += 'm';
}

bool TerminalHasTruecolor() {
  const char* v = std::getenv("COLORTERM");
  return v && (std::strcmp(v, "truecolor") == 0 || std::strcmp(v, "24bit") == 0);
}

}  // namespace tavix
