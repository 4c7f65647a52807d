/*
 * Checks the conversion of @X colour codes, into ANSI sequences or by removal, against exact
 * expected strings. Single lines go through XTOANSI, which rewrites in place, and through
 * AppendConverted, and both must agree on the ANSI text. Whole documents go through one
 * LineConverter, since a blinking code on one line changes what a later line must emit.
 */
#include "export/xtoansi.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavix {
namespace {

// Takes the line by value because XTOANSI overwrites its argument; the caller's string can then be
// converted again in another mode.
std::string Convert(std::string line, int mode) {
  XTOANSI(line, mode);
  return line;
}

TEST(XtoansiTest, WorkedExampleInBothModes) {
  // In @X1F the first digit is background 1, blue, which gives 44; foreground F splits into 1 for
  // bright and 37 for white.
  const std::string line = "@X1FHello @X0Ethere @X8FBlink@X07End";
  EXPECT_EQ(Convert(line, kExportAnsi), "\x1B[1;37;44mHello \x1B[1;33;40mthere \x1B[5;1;37;40mBlink\x1B[0;0;37;40mEnd");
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
  // The leading "<" proves that text already in the buffer survives the append.
  std::string appended = "<";
  AppendConverted(appended, GetParam().line, kExportAnsi);
  EXPECT_EQ(appended, "<" + GetParam().ansi);
}

// PC and ANSI colour numbers have red and blue swapped, so @X01 gives 34 and @X45 gives 35;41.
// Foregrounds from 8 up take 1 for bright, backgrounds from 8 up take 5 for blink. A steady code
// after a blinking one gets an extra leading 0, as in @X8Fa@X1Fb, because bright alone would not
// stop the blink. Digits missing at the end of the line count as 0: @X7 reads as @X70. Removal
// does not rescan, so @@X1FX12 leaves @X12.
INSTANTIATE_TEST_SUITE_P(
    Table, XtoansiCases,
    ::testing::Values(
        Case{"NoCodes", "plain \x1A text", "plain \x1A text", "plain \x1A text"}, Case{"Empty", "", "", ""},
        Case{"AdjacentCodes", "@X1F@X2E", "\x1B[1;37;44m\x1B[1;33;42m", ""},
        Case{"ColourOrder", "@X01@X23@X45@X67", "\x1B[0;34;40m\x1B[0;36;42m\x1B[0;35;41m\x1B[0;37;43m", ""},
        Case{"BrightEdge", "@X07@X08@X0F@X78", "\x1B[0;37;40m\x1B[1;30;40m\x1B[1;37;40m\x1B[1;30;47m", ""},
        Case{"LowerCaseX", "@x1F", "@x1F", "@x1F"}, Case{"LowerCaseDigit", "@X1f", "@X1f", "@X1f"},
        Case{"NotHex", "a@XG1b", "a@XG1b", "a@XG1b"}, Case{"EndsInAtX", "ab@X", "ab\x1B[0;30;40m", "ab"},
        Case{"EndsInOneDigit", "ab@X7", "ab\x1B[0;30;47m", "ab"},
        Case{"BlinkBackgroundNormalForeground", "@X87", "\x1B[0;5;37;40m", ""},
        Case{"BlinkBright", "@X8F", "\x1B[5;1;37;40m", ""},
        Case{"BlinkBrightEdge", "@X88@X80", "\x1B[5;1;30;40m\x1B[0;5;30;40m", ""},
        Case{"AllBits", "@XFF", "\x1B[5;1;37;47m", ""},
        Case{"BlinkThenReset", "@X8Fa@X1Fb", "\x1B[5;1;37;40ma\x1B[0;1;37;44mb", "ab"},
        Case{"BlinkNormalThenReset", "@X87a@X07b@X0Fc", "\x1B[0;5;37;40ma\x1B[0;0;37;40mb\x1B[1;37;40mc", "abc"},
        Case{"BlinkThenBrightReset", "@X8F@X08", "\x1B[5;1;37;40m\x1B[0;1;30;40m", ""},
        Case{"TwoBlinksCarryNoReset", "@X8F@X9F@X07", "\x1B[5;1;37;40m\x1B[5;1;37;44m\x1B[0;0;37;40m", ""},
        Case{"BlinkNormalAfterBlinkBright", "@X8F@X97", "\x1B[5;1;37;40m\x1B[0;5;37;44m", ""},
        Case{"InvalidCodeKeepsTheReset", "@X8Fa@XZZb@X07c", "\x1B[5;1;37;40ma@XZZb\x1B[0;0;37;40mc", "a@XZZbc"},
        Case{"InvalidCodeAfterPlainCode", "@X1F@XZZ@X07", "\x1B[1;37;44m@XZZ\x1B[0;37;40m", "@XZZ"},
        Case{"BlinkThenCodeCutAtTheEnd", "@X8Fa@X", "\x1B[5;1;37;40ma\x1B[0;0;30;40m", "a"},
        Case{"InvalidThenCodeInsideIt", "@X@X1F", "@X\x1B[1;37;44m", "@X"},
        Case{"RemovalJoinsNoNewCode", "@@X1FX12", "@\x1B[1;37;44mX12", "@X12"},
        Case{"MacrosUntouched", "@CLS@@X07@POFF@", "@CLS@\x1B[0;37;40m@POFF@", "@CLS@@POFF@"}),
    testing::CaseName());

// Documents through one converter, as the exports write them: the terminal's blink carries
// from line to line, and only valid codes change it.
struct DocumentCase {
  const char* name;
  std::vector<std::string> lines;
  std::string ansi;
  friend void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }
};

class XtoansiDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(XtoansiDocuments, CarryTheBlinkAcrossLines) {
  // One converter serves all the lines; a new one per line would forget that the terminal is still
  // blinking.
  LineConverter converter(kExportAnsi);
  std::string out;
  for (const std::string& line : GetParam().lines) {
    converter.Feed(out, line);
    converter.EndLine(out);
    // The bar marks the line end, so an escape written on the wrong side of it shows up.
    out += "|";
  }
  EXPECT_EQ(out, GetParam().ansi);
}

// In InvalidCodesOnTheirOwnLine, @XZZ passes through and leaves the blink pending; the cut @X1,
// read as @X10, then carries the reset, and @X07 on the next line needs none.
INSTANTIATE_TEST_SUITE_P(
    Table, XtoansiDocuments,
    ::testing::Values(
        DocumentCase{"BrightAfterABlinkingLine", {"@X8Fa", "@X1Fb"}, "\x1B[5;1;37;40ma|\x1B[0;1;37;44mb|"},
        DocumentCase{"NormalAfterABlinkingLine", {"@X87a", "@X17b"}, "\x1B[0;5;37;40ma|\x1B[0;0;37;44mb|"},
        DocumentCase{"BlinkThroughLinesWithoutCodes",
                     {"@X8F", "", "plain", "@X07x"},
                     "\x1B[5;1;37;40m||plain|\x1B[0;0;37;40mx|"},
        DocumentCase{"InvalidCodesOnTheirOwnLine",
                     {"@X8F", "@XZZ @X1", "@X07"},
                     "\x1B[5;1;37;40m|@XZZ \x1B[0;0;30;44m|\x1B[0;37;40m|"},
        DocumentCase{"StoppedBlinkStaysStopped", {"@X8F@X07", "@X1F"}, "\x1B[5;1;37;40m\x1B[0;0;37;40m|\x1B[1;37;44m|"},
        DocumentCase{"CodeCutAtTheLineEndBlinks", {"a@X8", "@X0F"}, "a\x1B[0;5;30;40m|\x1B[0;1;37;40m|"}),
    testing::CaseName());

}  // namespace
}  // namespace tavix
