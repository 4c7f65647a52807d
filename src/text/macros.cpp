#include "text/macros.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/cp437.h"
#include "text/two_digit.h"

namespace tavix {

namespace {

enum class Effect { kNone, kClearP, kClearQ, kSetP, kSetQ, kDate, kClear };

struct Macro {
  std::string_view text;
  std::string_view replacement;
  Effect effect;
  bool shows = false;  // it stands for data, so a value can be given for it
};

// The order matters: a removal can join the text around it into a macro
// that a later entry then finds.
constexpr std::array<Macro, 10> kMacros{{
    {"@PON@", "", Effect::kClearP},
    {"@QON@", "", Effect::kClearQ},
    {"@POFF@", "", Effect::kSetP},
    {"@QOFF@", "", Effect::kSetQ},
    {"@CLS@", "", Effect::kClear},
    {"@DATAPHONE@", "999 555-1212", Effect::kNone, true},
    {"@HOMEPHONE@", "999 555-1212", Effect::kNone, true},
    {"@SYSDATE@", "", Effect::kDate, true},
    {"@LASTDATEON@", "", Effect::kDate, true},
    {"@SYSTIME@", "12:00", Effect::kNone, true},
}};

constexpr std::string_view kValueNames = "DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, SYSTIME";

// MM-DD-YY.
std::string DateText(const MacroDate& date) {
  return TwoDigitField(date.month) + "-" + TwoDigitField(date.day) + "-" + TwoDigitField(date.year);
}

std::string Replacement(const Macro& macro, const MacroRules& rules) {
  if (rules.mode == MacroMode::kStrip) return "";
  if (const auto given = rules.given.find(macro.text); given != rules.given.end()) return given->second;
  if (macro.effect == Effect::kDate) return DateText(rules.today);
  if (macro.effect == Effect::kClear && rules.clearScreen) return "\x1b[2J\x1b[H";
  return std::string(macro.replacement);
}

void LowerMacros(std::string& line) {
  for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1)) {
    const std::size_t n = MacroLengthAt(std::string_view(line).substr(at));
    if (n == 0) continue;
    for (std::size_t i = at + 1; i + 1 < at + n; ++i) line[i] = static_cast<char>(line[i] | 0x20);
    at += n - 1;
  }
}

// "1Ah".
std::string HexCode(std::uint8_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[code >> 4], kHex[code & 15], 'h'};
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t from = text.find_first_not_of(" \t");
  if (from == std::string_view::npos) return {};
  return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

// "SYSDATE", "sysdate" or "@SYSDATE@" as the macro's text; none when it is none.
const Macro* MacroNamed(std::string_view name) {
  if (name.size() >= 2 && name.front() == '@' && name.back() == '@') name = name.substr(1, name.size() - 2);
  for (const Macro& macro : kMacros) {
    const std::string_view bare = macro.text.substr(1, macro.text.size() - 2);
    if (bare.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < bare.size() && same; ++i)
      same = bare[i] == (name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i]);
    if (same) return &macro;
  }
  return nullptr;
}

}  // namespace

MacroDate TodayLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

namespace {

// Whether a macro begins anywhere in `text`: one pass over its '@'s, the colour codes ("@X",
// the most of them) passed sixteen bytes at a time, where a search for each '@' cost a call.
bool AnyMacroStart(std::string_view text) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_andnot_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('X')), _mm_cmpeq_epi8(here, _mm_set1_epi8('@')))));
    for (; mask != 0; mask &= mask - 1)
      if (StartsWithMacro(text.substr(i + static_cast<std::size_t>(__builtin_ctz(mask))))) return true;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '@' && (i + 1 == n || p[i + 1] != 'X') && StartsWithMacro(text.substr(i))) return true;
  return false;
}

}  // namespace

void SubstituteMacros(std::string& line, MacroStates& states, const MacroRules& rules) {
  if (rules.mode == MacroMode::kKeep) return;
  if (rules.mode == MacroMode::kMark) return LowerMacros(line);
  // Most lines hold none, and a line in which none begins is left as it is.
  if (!AnyMacroStart(line)) return;
  for (const Macro& macro : kMacros) {
    const std::size_t at = line.find(macro.text);
    if (at == std::string::npos) continue;
    switch (macro.effect) {
      case Effect::kClearP: states.p = false; break;
      case Effect::kClearQ: states.q = false; break;
      case Effect::kSetP: states.p = true; break;
      case Effect::kSetQ: states.q = true; break;
      case Effect::kDate:
      case Effect::kClear:
      case Effect::kNone: break;
    }
    line.replace(at, macro.text.size(), Replacement(macro, rules));
  }
}

std::size_t MacroLengthAt(std::string_view text) {
  for (const Macro& macro : kMacros)
    if (text.substr(0, macro.text.size()) == macro.text) return macro.text.size();
  return 0;
}

bool StartsWithMacro(std::string_view text) { return MacroLengthAt(text) != 0; }

bool HoldsMacro(std::string_view text) {
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1))
    if (StartsWithMacro(text.substr(at))) return true;
  return false;
}

bool IsMacroStart(std::string_view text) {
  for (const Macro& macro : kMacros)
    if (macro.text.substr(0, text.size()) == text) return true;
  return false;
}

std::optional<MacroMode> MacroModeNamed(std::string_view name) {
  if (name == "keep") return MacroMode::kKeep;
  if (name == "expand") return MacroMode::kExpand;
  if (name == "strip") return MacroMode::kStrip;
  return std::nullopt;
}

std::string TakeMacroValue(std::string_view setting, MacroValues& values) {
  const std::size_t eq = setting.find('=');
  if (eq == std::string_view::npos) return "not NAME=VALUE: '" + std::string(setting) + "'";
  const std::string_view name = setting.substr(0, eq), value = setting.substr(eq + 1);
  const Macro* macro = MacroNamed(name);
  if (macro == nullptr) return "unknown macro '" + std::string(name) + "' (" + std::string(kValueNames) + ")";
  const std::string shown(macro->text.substr(1, macro->text.size() - 2));
  if (!macro->shows) return shown + " shows nothing, so it takes no value (" + std::string(kValueNames) + " do)";
  std::optional<std::string> cp437 = Cp437FromUtf8(value);
  if (!cp437) return shown + ": a character code page 437 does not have";
  for (const char c : *cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '@') return shown + ": no '@' in a value (it would begin a code or a macro)";
    // What a caller's terminal acts on instead of showing: BEL, BS, HT, LF, CR, the end-of-file
    // mark and ESC, whose glyphs these are.
    if (std::memchr("\x07\x08\x09\x0a\x0d\x1a\x1b", code, 7) != nullptr)
      return shown + ": '" + std::string(Cp437ToUtf8(code)) + "' is code " + HexCode(code) +
             ", which a caller's terminal acts on";
  }
  if (cp437->size() > kMostMacroValue)
    return shown + ": at most " + std::to_string(kMostMacroValue) + " characters, what a line of the view shows";
  values[std::string(macro->text)] = std::move(*cp437);
  return "";
}

std::string TakeMacroSettings(std::string_view text, std::string_view name, MacroValues& values) {
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    const std::string setting = eq == std::string_view::npos ? std::string(line)
                                                             : std::string(Trimmed(line.substr(0, eq))) + "=" +
                                                                   std::string(Trimmed(line.substr(eq + 1)));
    if (std::string error = TakeMacroValue(setting, values); !error.empty())
      return std::string(name) + ":" + std::to_string(number) + ": " + error;
  }
  return "";
}

}  // namespace tavix
