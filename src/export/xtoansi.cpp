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
  std::string_view prefix;
  std::size_t copied = 0;  // line[0, copied) is already in out
  std::size_t from = 0;
  for (;;) {
    prefix = prefix == "5;" ? "0;" : "";
    const std::size_t at = line.find("@X", from);
    if (at == std::string_view::npos) break;
    const char bChar = at + 2 < line.size() ? line[at + 2] : '0';
    const char fChar = at + 3 < line.size() ? line[at + 3] : '0';
    int b = HexValue(bChar), f = HexValue(fChar);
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
      if (b >= 8) prefix = "5;";
    }
    if (b >= 8) b -= 8;
    out += "\x1B[";
    out.append(prefix);
    out += intensity;
    out += ";3";
    out += kAnsiColour[static_cast<std::size_t>(f)];
    out += ";4";
    out += kAnsiColour[static_cast<std::size_t>(b)];
    out += 'm';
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
