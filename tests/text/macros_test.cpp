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

// What a line becomes under each rule: the view's values or those given, a clear screen for an
// ANSI terminal, removal as the view finds them, the line as it stands, and the letters of every
// macro lowered to find them.
TEST(MacrosTest, EachRuleMakesItsOwnOfALine) {
  MacroRules given(kJan5th1991);
  given.given = {{"@SYSDATE@", "Friday"}, {"@DATAPHONE@", "555 0000"}};
  MacroRules clearing(kJan5th1991);
  clearing.clearScreen = true;
  const auto with = [](MacroRules rules, MacroMode mode) {
    rules.mode = mode;
    return rules;
  };
  struct Case {
    MacroRules rules;
    std::string line, expected;
    MacroStates after;
  } const cases[] = {
      {given, "@SYSDATE@ @LASTDATEON@ @DATAPHONE@ @HOMEPHONE@", "Friday 01-05-91 555 0000 999 555-1212", {}},
      {given, "@SYSDATE@@SYSDATE@", "Friday@SYSDATE@", {}},
      {clearing, "a@CLS@b", "a\x1b[2J\x1b[Hb", {}},
      {MacroRules(kJan5th1991), "a@CLS@b", "ab", {}},
      {with(given, MacroMode::kStrip), "x@SYSDATE@y@POFF@@CLS@z", "xyz", {true, false}},
      {with(clearing, MacroMode::kStrip), "@CLS@", "", {}},
      {with(given, MacroMode::kStrip), "@PO@PON@FF@ @SYSTIME@ @SYSTIME@", "  @SYSTIME@", {true, false}},
      {with(given, MacroMode::kKeep), "@POFF@ @SYSDATE@", "@POFF@ @SYSDATE@", {}},
      {with(given, MacroMode::kMark), "@SYSTIME@ @SYSTIME@@cls@", "@systime@ @systime@@cls@", {}},
      {with(given, MacroMode::kMark), "@PO@PON@FF@ @@CLS@X1F", "@PO@pon@FF@ @@cls@X1F", {}},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    MacroStates states;
    SubstituteMacros(line, states, c.rules);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(states.p, c.after.p);
    EXPECT_EQ(states.q, c.after.q);
  }
}

TEST(MacrosTest, ValuesAreTakenForTheMacrosThatShowData) {
  struct Case {
    std::string setting;
    std::string macro, value;  // what is taken
  } const taken[] = {
      {"SYSDATE=01-02-27", "@SYSDATE@", "01-02-27"},
      {"@systime@=9:30 pm", "@SYSTIME@", "9:30 pm"},
      {"LastDateOn=", "@LASTDATEON@", ""},
      {"DATAPHONE=\xe2\x98\xba caf\xc3\xa9=", "@DATAPHONE@", "\x01 caf\x82="},  // code page 437
      {"HOMEPHONE=" + std::string(79, 'x'), "@HOMEPHONE@", std::string(79, 'x')},
  };
  for (const auto& c : taken) {
    MacroValues values;
    EXPECT_EQ(TakeMacroValue(c.setting, values), "") << c.setting;
    EXPECT_EQ(values, (MacroValues{{c.macro, c.value}})) << c.setting;
  }
  const std::pair<std::string, std::string> refused[] = {
      {"SYSDATE", "not NAME=VALUE: 'SYSDATE'"},
      {"USER=Joe", "unknown macro 'USER' (DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, SYSTIME)"},
      {"@SYSDATE=x", "unknown macro '@SYSDATE' (DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, SYSTIME)"},
      {"cls=x", "CLS shows nothing, so it takes no value (DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, SYSTIME do)"},
      {"POFF=x", "POFF shows nothing, so it takes no value (DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, SYSTIME do)"},
      {"SYSTIME=a@X1F", "SYSTIME: no '@' in a value (it would begin a code or a macro)"},
      {"SYSTIME=a\xe2\x86\x90[2J", "SYSTIME: '\xe2\x86\x90' is code 1Bh, which a caller's terminal acts on"},
      {"SYSTIME=\xe2\x86\x92", "SYSTIME: '\xe2\x86\x92' is code 1Ah, which a caller's terminal acts on"},
      {"SYSTIME=\xe2\x97\x98", "SYSTIME: '\xe2\x97\x98' is code 08h, which a caller's terminal acts on"},
      {"SYSTIME=a\tb", "SYSTIME: a character code page 437 does not have"},
      {"SYSTIME=\xe2\x82\xac", "SYSTIME: a character code page 437 does not have"},
      {"SYSTIME=\xff", "SYSTIME: a character code page 437 does not have"},
      {"SYSTIME=" + std::string(80, 'x'), "SYSTIME: at most 79 characters, what a line of the view shows"},
  };
  for (const auto& [setting, error] : refused) {
    MacroValues values{{"@SYSTIME@", "kept"}};
    EXPECT_EQ(TakeMacroValue(setting, values), error) << setting;
    EXPECT_EQ(values, (MacroValues{{"@SYSTIME@", "kept"}})) << setting;
  }
}

TEST(MacrosTest, AFileOfSettingsSkipsCommentsAndBlanksAndNamesItsBadLine) {
  MacroValues values;
  EXPECT_EQ(TakeMacroSettings("# the board's own\n\n  SYSDATE = 01-02-27  \r\n\t# late\nSYSTIME=9:30\n"
                              "SYSTIME=10:00\nDATAPHONE=555 0000",
                              "macros", values),
            "");
  EXPECT_EQ(values, (MacroValues{{"@SYSDATE@", "01-02-27"}, {"@SYSTIME@", "10:00"}, {"@DATAPHONE@", "555 0000"}}));
  EXPECT_EQ(TakeMacroSettings("", "macros", values), "");
  EXPECT_EQ(TakeMacroSettings("SYSDATE=x\n\n# c\nUSER=Joe\nSYSTIME=y\n", "/home/u/.config/tavix/macros", values),
            "/home/u/.config/tavix/macros:4: unknown macro 'USER' (DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, "
            "SYSTIME)");
  EXPECT_EQ(TakeMacroSettings("SYSDATE\n", "m", values), "m:1: not NAME=VALUE: 'SYSDATE'");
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
