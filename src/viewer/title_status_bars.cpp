#include "viewer/title_status_bars.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "document/program_state.h"
#include "text/cp437.h"
#include "text/utf8_text.h"

namespace tavix {
namespace {
constexpr char kCredit[] = "(c) Tavix developers";
static_assert(sizeof(kCredit) - 1 == 20);

// The capital of a Latin-1 or Greek small letter; others are their own.
char32_t Capital(char32_t cp) {
  if ((cp >= U'a' && cp <= U'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) ||
      (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2))
    return cp - 0x20;
  return cp;
}

}  // namespace

std::string TitleText() {
  // The program's name and version in 12 columns: "Tavix 1.2 ß2" for a beta (ß is E1h).
  std::string t = "Tavix " TAVIX_VERSION;
  if (std::string_view(TAVIX_BETA).size() > 0) t += " \xE1" TAVIX_BETA;
  t.resize(12, ' ');
  t += " \xFE ";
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
    const Utf8Step step = NextUtf8(utf8.substr(i));
    i += step.length;
    const std::optional<char32_t> cp = step.valid ? std::optional<char32_t>(step.value) : std::nullopt;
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

std::string LineNumbersText(std::int64_t last, std::int64_t count) {
  constexpr std::size_t kWidth = 80 - kLineNumbersColumn + 1;
  if (last <= 99999 && count <= 99999)
    return "    Line " + NumberField(last) + " of " + (count < 0 ? std::string(5, ' ') : NumberField(count)) + "  ";
  const std::string l = std::to_string(last), n = count < 0 ? "" : std::to_string(count);
  std::string text = "Line " + l + " of " + n;
  if (text.size() <= kWidth - 4) text = "    " + text;  // "Line" stays in its column when it can
  if (text.size() > kWidth) text = l + " of " + n;
  text.resize(kWidth, ' ');
  return text;
}

}  // namespace tavix
