#include "export/xtoansi.h"

#include <gtest/gtest.h>

namespace tavix {
namespace {

std::string Convert(std::string line, int mode) {
  XTOANSI(line, mode);
  return line;
}

TEST(XtoansiTest, WorkedExampleInBothModes) {
  const std::string line = "@X1FHello @X0Ethere @X8FBlink@X07End";
  EXPECT_EQ(Convert(line, kExportAnsi),
            "\x1B[1;37;44mHello \x1B[1;33;40mthere \x1B[5;1;37;40mBlink\x1B[0;0;37;40mEnd");
  EXPECT_EQ(Convert(line, kExportAscii), "Hello there BlinkEnd");
  EXPECT_EQ(Convert(line, 3), "Hello there BlinkEnd");  // any mode but -1 is ASCII
}

struct Case {
  const char* name;
  std::string line, ansi, ascii;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class XtoansiCases : public ::testing::TestWithParam<Case> {};

TEST_P(XtoansiCases, ConvertsAsExpected) {
  EXPECT_EQ(Convert(GetParam().line, kExportAnsi), GetParam().ansi);
  EXPECT_EQ(Convert(GetParam().line, kExportAscii), GetParam().ascii);
  std::string appended = "<";
  AppendConverted(appended, GetParam().line, kExportAnsi);
  EXPECT_EQ(appended, "<" + GetParam().ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Table, XtoansiCases,
    ::testing::Values(
        Case{"NoCodes", "plain \x1A text", "plain \x1A text", "plain \x1A text"},
        Case{"Empty", "", "", ""},
        Case{"AdjacentCodes", "@X1F@X2E", "\x1B[1;37;44m\x1B[1;33;42m", ""},
        Case{"ColourOrder", "@X01@X23@X45@X67", "\x1B[0;34;40m\x1B[0;36;42m\x1B[0;35;41m\x1B[0;37;43m", ""},
        Case{"LowerCaseX", "@x1F", "@x1F", "@x1F"},
        Case{"LowerCaseDigit", "@X1f", "@X1f", "@X1f"},
        Case{"NotHex", "a@XG1b", "a@XG1b", "a@XG1b"},
        Case{"EndsInAtX", "ab@X", "ab\x1B[0;30;40m", "ab"},
        Case{"EndsInOneDigit", "ab@X7", "ab\x1B[0;30;47m", "ab"},
        Case{"BlinkBackgroundNormalForeground", "@X87", "\x1B[0;37;40m", ""},
        Case{"BlinkBright", "@X8F", "\x1B[5;1;37;40m", ""},
        Case{"AllBits", "@XFF", "\x1B[5;1;37;47m", ""},
        Case{"BlinkThenReset", "@X8Fa@X1Fb", "\x1B[5;1;37;40ma\x1B[0;1;37;44mb", "ab"},
        Case{"TwoBlinksCarryNoReset", "@X8F@X9F@X07", "\x1B[5;1;37;40m\x1B[5;1;37;44m\x1B[0;0;37;40m", ""},
        Case{"InvalidCodeUsesUpReset", "@X8F@XZZ@X07", "\x1B[5;1;37;40m@XZZ\x1B[0;37;40m", "@XZZ"},
        Case{"InvalidThenCodeInsideIt", "@X@X1F", "@X\x1B[1;37;44m", "@X"},
        Case{"RemovalJoinsNoNewCode", "@@X1FX12", "@\x1B[1;37;44mX12", "@X12"},
        Case{"MacrosUntouched", "@CLS@@X07@POFF@", "@CLS@\x1B[0;37;40m@POFF@", "@CLS@@POFF@"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XtoansiTest, BlinkResetDoesNotCarryToTheNextLine) {
  EXPECT_EQ(Convert("@X8F", kExportAnsi), "\x1B[5;1;37;40m");
  EXPECT_EQ(Convert("@X07", kExportAnsi), "\x1B[0;37;40m");
}

}  // namespace
}  // namespace tavix
