#include "text/sgr.h"

#include <array>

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

std::string Rgb(int base, int pc) {
  std::uint32_t c = kVgaPalette[pc];
  return std::to_string(base) + ";2;" + std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
         std::to_string(c & 0xFF);
}

std::string Foreground(int fg, bool truecolor) {
  if (truecolor) return Rgb(38, fg);
  return std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg & 7));
}

std::string Background(int bg, bool truecolor) {
  if (truecolor) return Rgb(48, bg);
  return std::to_string((bg & 8 ? 100 : 40) + AnsiColour(bg & 7));
}

// How an attribute looks on the terminal: colours 0 to 15 and the terminal's own blink.
struct Pen {
  int fg, bg;
  bool blink;
  bool operator==(const Pen&) const = default;
};

Pen PenOf(std::uint8_t attr, BlinkMode mode) {
  Pen pen{attr & 0x0F, (attr >> 4) & 7, false};
  if (attr & 0x80) {
    if (mode == BlinkMode::kIce)
      pen.bg |= 8;
    else if (mode == BlinkMode::kTerminal)
      pen.blink = true;
  }
  return pen;
}

}  // namespace

std::uint32_t VgaColour(int colour) { return kVgaPalette[static_cast<std::size_t>(colour & 15)]; }

std::optional<BlinkMode> BlinkModeNamed(std::string_view name) {
  if (name == "terminal") return BlinkMode::kTerminal;
  if (name == "soft") return BlinkMode::kSoft;
  if (name == "ice") return BlinkMode::kIce;
  return std::nullopt;
}

void AppendSgr(std::string& out, std::optional<std::uint8_t> last, std::uint8_t next, bool truecolor, BlinkMode mode) {
  const Pen to = PenOf(next, mode);
  // An unknown state is reset first; the pen it is compared with then does not matter.
  const Pen from = PenOf(last.value_or(next), mode);
  if (last && from == to) return;
  const bool reset = !last || (from.blink && !to.blink);
  bool first = true;
  out += "\x1b[";
  if (reset) AppendParam(out, first, "0");
  if (reset || from.fg != to.fg) AppendParam(out, first, Foreground(to.fg, truecolor));
  if (reset || from.bg != to.bg) AppendParam(out, first, Background(to.bg, truecolor));
  if (to.blink && (reset || !from.blink)) AppendParam(out, first, "5");
  out += 'm';
}

}  // namespace tavix
