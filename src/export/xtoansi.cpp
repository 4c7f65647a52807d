#include "export/xtoansi.h"

#include <algorithm>
#include <array>

namespace tavix {
namespace {

// ANSI colour digits in PC colour order (blue is 1 on the PC, 4 in ANSI).
constexpr std::array<char, 8> kAnsiColour = {'0', '4', '2', '6', '1', '5', '3', '7'};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendConverted(std::string& out, std::string_view line, int mode) {
  const bool ansi = mode == kExportAnsi;
  enum { kNone, kBlink, kReset } prefix = kNone;
  std::size_t copied = 0;  // line[0, copied) is already in out
  std::size_t from = 0;
  for (;;) {
    prefix = prefix == kBlink ? kReset : kNone;
    const std::size_t at = line.find("@X", from);
    if (at == std::string_view::npos) break;
    int b = HexValue(at + 2 < line.size() ? line[at + 2] : '0');
    int f = HexValue(at + 3 < line.size() ? line[at + 3] : '0');
    if (b < 0 || f < 0) {
      from = at + 1;
      continue;
    }
    out.append(line.substr(copied, at - copied));
    copied = std::min(at + 4, line.size());
    from = copied;
    if (!ansi) continue;
    char intensity = '0';
    if (f >= 8) {
      intensity = '1';
      f -= 8;
      if (b >= 8) prefix = kBlink;
    }
    if (b >= 8) b -= 8;
    char sequence[16] = {'\x1B', '['};
    std::size_t n = 2;
    if (prefix != kNone) {
      sequence[n++] = prefix == kBlink ? '5' : '0';
      sequence[n++] = ';';
    }
    for (char c : {intensity, ';', '3', kAnsiColour[static_cast<std::size_t>(f)], ';', '4',
                   kAnsiColour[static_cast<std::size_t>(b)], 'm'})
      sequence[n++] = c;
    out.append(sequence, n);
  }
  out.append(line.substr(copied));
}

void XTOANSI(std::string& line, int mode) {
  if (line.find("@X") == std::string::npos) return;
  std::string out;
  out.reserve(line.size() + line.size() / 2);
  AppendConverted(out, line, mode);
  line.swap(out);
}

}  // namespace tavix
