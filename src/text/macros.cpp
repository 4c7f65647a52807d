#include "text/macros.h"

#include <array>
#include <ctime>
#include <string_view>

#include "text/two_digit.h"

namespace tavix {

namespace {

enum class Effect { kNone, kClearP, kClearQ, kSetP, kSetQ, kDate };

struct Macro {
  std::string_view text;
  std::string_view replacement;
  Effect effect;
};

// The order matters: a removal can join the text around it into a macro
// that a later entry then finds.
constexpr std::array<Macro, 10> kMacros{{
    {"@PON@", "", Effect::kClearP},
    {"@QON@", "", Effect::kClearQ},
    {"@POFF@", "", Effect::kSetP},
    {"@QOFF@", "", Effect::kSetQ},
    {"@CLS@", "", Effect::kNone},
    {"@DATAPHONE@", "999 555-1212", Effect::kNone},
    {"@HOMEPHONE@", "999 555-1212", Effect::kNone},
    {"@SYSDATE@", "", Effect::kDate},
    {"@LASTDATEON@", "", Effect::kDate},
    {"@SYSTIME@", "12:00", Effect::kNone},
}};

// MM-DD-YY.
std::string DateText(const MacroDate& date) {
  return TwoDigitField(date.month) + "-" + TwoDigitField(date.day) + "-" + TwoDigitField(date.year);
}

}  // namespace

MacroDate TodayLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SubstituteMacros(std::string& line, MacroStates& states, const MacroDate& today) {
  // Most lines hold none, and a line in which none begins is left as it is: one pass over its
  // '@'s (colour codes, the most of them, passed at a glance) instead of a search for each.
  bool any = false;
  for (std::size_t at = line.find('@'); at != std::string::npos && !any; at = line.find('@', at + 1))
    any = (at + 1 == line.size() || line[at + 1] != 'X') && StartsWithMacro(std::string_view(line).substr(at));
  if (!any) return;
  for (const Macro& macro : kMacros) {
    const std::size_t at = line.find(macro.text);
    if (at == std::string::npos) continue;
    std::string replacement(macro.replacement);
    switch (macro.effect) {
      case Effect::kClearP: states.p = false; break;
      case Effect::kClearQ: states.q = false; break;
      case Effect::kSetP: states.p = true; break;
      case Effect::kSetQ: states.q = true; break;
      case Effect::kDate: replacement = DateText(today); break;
      case Effect::kNone: break;
    }
    line.replace(at, macro.text.size(), replacement);
  }
}

bool StartsWithMacro(std::string_view text) {
  for (const Macro& macro : kMacros)
    if (text.substr(0, macro.text.size()) == macro.text) return true;
  return false;
}

bool IsMacroStart(std::string_view text) {
  for (const Macro& macro : kMacros)
    if (macro.text.substr(0, text.size()) == text) return true;
  return false;
}

}  // namespace tavix
