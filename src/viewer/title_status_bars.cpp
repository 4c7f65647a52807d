#include "viewer/title_status_bars.h"

#include <cstdint>
#include <optional>

#include "console/console.h"
#include "document/program_state.h"
#include "text/cp437.h"

namespace tavix {
namespace {
constexpr char kCredit[] = "(c) Tavix developers";
static_assert(sizeof(kCredit) - 1 == 20);

// The code point of the UTF-8 sequence at the start of `s` and its length; none for a byte
// that starts no valid sequence (then one byte is taken).
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(s[0]);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t n = 0;
  char32_t cp = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2, cp = lead & 0x1F, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3, cp = lead & 0x0F, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4, cp = lead & 0x07, least = 0x10000;
  else
    return std::nullopt;
  if (s.size() < n) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (c & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  length = n;
  return cp;
}

// The capital of a Latin-1 or Greek small letter; others are their own.
char32_t Capital(char32_t cp) {
  if ((cp >= U'a' && cp <= U'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) ||
      (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2))
    return cp - 0x20;
  return cp;
}

}  // namespace

std::string TitleText() {
  std::string t = "Tavix " TAVIX_VERSION " ";
  t += '\xE1';
  t += "2 \xFE ";
  t += kCredit;
  t += " \xFE ";
  return t;
}

void DrawTitleBar(Console& con, std::string_view name, int row) {
  std::string line = TitleText();
  line += name;
  line.resize(79, ' ');
  con.screen.Locate(row, 1);
  con.screen.PrintHere(std::string(80, ' '), attrs::kBars);
  con.screen.PrintHere(line, attrs::kBars);
}

void DrawStatusBar(Console& con) {
  std::string status = "Command: [ ]    (";
  status += "\x18/\x19/\x1E/\x1F";
  status += "/A/C/D/H/M/T/Q/X|Esc)";
  status.resize(80, ' ');
  con.screen.Locate(25, 1);
  con.screen.PrintHere(std::string(80, ' '), attrs::kBars);
  con.screen.PrintHere(status, attrs::kBars);
  con.screen.Locate(25, 60);
  con.screen.PrintHere("Line       of       ", attrs::kBars);
}

std::string TitleName(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 1;
    const std::optional<char32_t> cp = NextCodePoint(utf8.substr(i), length);
    i += length;
    if (cp && *cp < 0x80) {
      out += static_cast<char>(Capital(*cp));
      continue;
    }
    std::optional<std::uint8_t> code = cp ? Cp437FromUnicode(Capital(*cp)) : std::nullopt;
    if (cp && !code) code = Cp437FromUnicode(*cp);
    out += code ? static_cast<char>(*code) : '?';
  }
  return out;
}

std::string NumberField(long n) {
  std::string digits = std::to_string(n);
  if (digits.size() > 5) digits = digits.substr(digits.size() - 5);
  return std::string(5 - digits.size(), ' ') + digits;
}

}  // namespace tavix
