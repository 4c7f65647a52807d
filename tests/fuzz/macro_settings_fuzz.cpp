// Target for the user's file of macro values: whatever its bytes, the values taken are of the
// macros that show data and within a value's limits, and a refusal names the file's line.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "text/macros.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tavix::MacroValues values;
  const std::string error = tavix::TakeMacroSettings(text, "macros", values);
  FUZZ_CHECK(error.empty() || error.rfind("macros:", 0) == 0);
  for (const auto& [macro, value] : values) {
    FUZZ_CHECK(macro == "@DATAPHONE@" || macro == "@HOMEPHONE@" || macro == "@SYSDATE@" || macro == "@LASTDATEON@" ||
               macro == "@SYSTIME@");
    FUZZ_CHECK(value.size() <= tavix::kMostMacroValue);
    for (const char c : value) FUZZ_CHECK(c != '@' && std::memchr("\x07\x08\x09\x0a\x0d\x1a\x1b", c, 7) == nullptr);
    // A value shown is what the view draws in a macro's place, and begins no macro there.
    std::string line = "<" + macro + ">";
    tavix::MacroStates states;
    tavix::MacroRules rules;
    rules.given = values;
    tavix::SubstituteMacros(line, states, rules);
    FUZZ_CHECK(line == "<" + value + ">");
  }
  return 0;
}
