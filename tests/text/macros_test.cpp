#include "text/macros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavix {
namespace {

constexpr MacroDate kJan5th1991{1991, 1, 5};

TEST(MacrosTest, SubstitutesOneLine) {
  struct Case {
    std::string line;
    MacroStates before;
    std::string expected;
    MacroStates after;
  } const cases[] = {
      {"Call @DATAPHONE@ now", {}, "Call 999 555-1212 now", {}},
      {"@HOMEPHONE@", {}, "999 555-1212", {}},
      {"@SYSDATE@", {}, "01-05-91", {}},
      {"Last on @LASTDATEON@.", {}, "Last on 01-05-91.", {}},
      {"@SYSTIME@ @SYSTIME@", {}, "12:00 @SYSTIME@", {}},
      {"@cls@", {}, "@cls@", {}},
      {"a@CLS@b", {}, "ab", {}},
      {"@@CLS@X1F", {}, "@X1F", {}},  // the removal joins a colour code
      {"@QOFF@", {}, "", {false, true}},
      {"@POFF@", {}, "", {true, false}},
      {"x@PON@y", {true, true}, "xy", {false, true}},
      {"@QON@", {true, true}, "", {true, false}},
      {"@POFF@ @PON@", {}, " ", {true, false}},  // table order wins over line order
      {"@PON@@POFF@@QON@@QOFF@", {}, "", {true, true}},
      {"@PO@PON@FF@", {}, "", {true, false}},
      {"@POFF@@POFF@", {}, "@POFF@", {true, false}},
      {"@SYSDATE@@SYSDATE@", {}, "01-05-91@SYSDATE@", {}},
      {"no macros @ here @", {true, false}, "no macros @ here @", {true, false}},
      {"", {false, true}, "", {false, true}},
      {"\xb0@CLS@\xdb\x1a", {}, "\xb0\xdb\x1a", {}},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    MacroStates states = c.before;
    SubstituteMacros(line, states, kJan5th1991);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(states.p, c.after.p);
    EXPECT_EQ(states.q, c.after.q);
  }
}

TEST(MacrosTest, StatesCarryAcrossLines) {
  const std::vector<std::string> lines = {"@POFF@Page one", "plain", "@QOFF@", "more", "@PON@"};
  const std::vector<std::pair<bool, bool>> expected = {
      {true, false}, {true, false}, {true, true}, {true, true}, {false, true}};
  MacroStates states;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    SubstituteMacros(line, states, kJan5th1991);
    EXPECT_EQ(std::make_pair(states.p, states.q), expected[i]) << lines[i];
  }
}

TEST(MacrosTest, DateIsTwoDigitMonthDayYear) {
  struct Case {
    MacroDate date;
    const char* expected;
  } const cases[] = {
      {{1991, 1, 5}, "01-05-91"},
      {{2024, 12, 31}, "12-31-24"},
      {{2000, 10, 9}, "10-09-00"},
  };
  for (const auto& c : cases) {
    std::string line = "@SYSDATE@";
    MacroStates states;
    SubstituteMacros(line, states, c.date);
    EXPECT_EQ(line, c.expected);
  }
}

TEST(MacrosTest, TodayLocalIsAPlausibleDate) {
  const MacroDate today = TodayLocal();
  EXPECT_GE(today.year, 2020);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
}

}  // namespace
}  // namespace tavix
