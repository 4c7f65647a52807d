// Each dialect's codes as shared/dialects.md gives them, a case a row, each decoded into a
// canvas and compared cell by cell (see Picture: the characters of a row up to its last
// non-blank cell, "|", then their attributes). Every case is also fed in two pieces split at
// every point, and a byte at a time: a decoder must draw the same canvas for any split.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dialects/registry.h"
#include "support/canvas_picture.h"
#include "support/case_name.h"

namespace tavix {
namespace {

using namespace std::string_view_literals;
using testing::Picture;

// Runs short byte strings through the decoder of their dialect and compares the picture of the
// canvas with the text expected. A table row becomes one parameter of the fixture, and both
// parameterised tests hand it to Decoded, which builds a new decoder, feeds it, finishes it and
// pictures its canvas. One test feeds the input in a single piece; the other cuts it, so a decoder
// has to carry a half-read code from one Feed to the next. The tests after the tables cover
// feeding by lines, decoding a whole input in one call, and the iCE flag.
struct Case {
  const char* name;
  Dialect dialect;
  // A literal with a NUL inside needs the sv suffix, since a plain char pointer would end the view
  // at the NUL. Literals are broken in two where a hex escape meets a letter or digit that would
  // read as part of it: "\x07b" is one character, "\x07" "b" two.
  std::string_view input;
  // Two hex digits of attribute for each character shown, rows joined by a newline: "AB|1E07" is A
  // in 1E and B in 07. A byte shown as an escape, such as \x0C, is four characters here but one
  // cell, so it has one attribute. A space in a colour of its own counts as non-blank.
  std::string_view picture;
  // Small widths let a case reach the right edge within a few bytes.
  int width = 80;
  // Tells the decoder what a lone LF does: "ab\ncd" puts "cd" in column 3 when false and in column
  // 1 when true.
  bool lfLines = false;
};

// A piece above 0 overrides split. Otherwise split may be at most the input's size, because substr
// throws beyond it; at exactly the size the second Feed gets an empty view, and at 0 the first
// does, so an empty Feed must change nothing.
std::string Decoded(const Case& c, std::size_t split, std::size_t piece = 0) {
  const std::unique_ptr<Decoder> decoder = MakeDecoder(c.dialect, {c.width, false, c.lfLines});
  if (piece > 0) {
    for (std::size_t at = 0; at < c.input.size(); at += piece) decoder->Feed(c.input.substr(at, piece));
  } else {
    decoder->Feed(c.input.substr(0, split));
    decoder->Feed(c.input.substr(split));
  }
  // Must come before the canvas is read: only now is it known that the "@" ending "joe@bbs @"
  // starts no code, or how long a centred line without a line end is.
  decoder->Finish();
  // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_FALSE(decoder->Refused()) << decoder->Message();
  return Picture(decoder->canvas());
}

class DialectCasesTest : public ::testing::TestWithParam<Case> {};

TEST_P(DialectCasesTest, DrawsTheCanvas) {
  const Case& c = GetParam();
  EXPECT_EQ(Decoded(c, c.input.size()), c.picture);
}

TEST_P(DialectCasesTest, DrawsTheSameForEverySplit) {
  const Case& c = GetParam();
  // Stops short of the input's size, which is the whole input the test above feeds. ASSERT ends
  // the case at its first bad split, so one fault does not report every later split too.
  for (std::size_t split = 0; split < c.input.size(); ++split)
    ASSERT_EQ(Decoded(c, split), c.picture) << "split before byte " << split;
  // Reaches what two pieces cannot: state that has to last over several calls, as a code of five
  // bytes crosses four Feed boundaries.
  EXPECT_EQ(Decoded(c, 0, 1), c.picture) << "a byte at a time";
}

constexpr Dialect kAnsi = Dialect::kAnsi, kPcb = Dialect::kPcboard, kWc = Dialect::kWildcat, kTg = Dialect::kTelegard,
                  kPipe = Dialect::kPipe, kCel = Dialect::kCelerity, kWwiv = Dialect::kWwiv, kCtrlA = Dialect::kCtrlA,
                  kAvt = Dialect::kAvatar, kText = Dialect::kText;

// An attribute holds the foreground in bits 0-2, bright in bit 3, the background in bits 4-6 and
// blink in bit 7, with red as 4 and blue as 1, unlike SGR's order. So 1;31;44 is 1C, and reverse
// swaps 4 and 1 but leaves bright with the foreground: 49. In the extended colours, the 5 and 7 of
// 48;2;1;5;7;1 must not act as blink and reverse; only the last 1 counts, giving 0F. In the last
// case 31 is the sixteenth parameter and works, while 32 is the seventeenth and is dropped.
const Case kAnsiCases[] = {
    {"BoldMakesTheForegroundBright", kAnsi, "\x1b[1;31mA", "A|0C"},
    {"ResetAndBackground", kAnsi, "\x1b[1;33;44mA\x1b[0mB", "AB|1E07"},
    {"BlinkIsBit7", kAnsi, "\x1b[5;32mA\x1b[25mB", "AB|8202"},
    {"ReverseSwapsTheColoursOnly", kAnsi, "\x1b[1;31;44m\x1b[7mA\x1b[27mB", "AB|491C"},
    {"ConcealedTakesTheBackground", kAnsi, "\x1b[34;42;8mA\x1b[28mB", "AB|2221"},
    {"DefaultColours", kAnsi, "\x1b[1;36;45mA\x1b[39mB\x1b[49mC\x1b[22mD", "ABCD|5B5F0F07"},
    {"AixtermBrightColours", kAnsi, "\x1b[91mA\x1b[104mB\x1b[31mC", "ABC|0C9C94"},
    {"ExtendedColoursAreSkipped", kAnsi, "\x1b[38;5;1mA\x1b[48;2;1;5;7;1mB", "AB|070F"},
    {"EmptySgrResets", kAnsi, "\x1b[1;31mA\x1b[mB", "AB|0C07"},
    {"CursorPosition", kAnsi, "\x1b[2;3HX\x1b[fY", "Y|07\n  X|070707"},
    {"MissingRowIsOne", kAnsi, "\x1b[;5HX", "    X|0707070707"},
    {"RelativeMoves", kAnsi, "\x1b[3BA\x1b[2AB\x1b[5CC\x1b[3DD", "|\n B   D C|0707070707070707\n|\nA|07"},
    {"MovesStopAtTheEdges", kAnsi, "\x1b[5AX\x1b[99CY\x1b[99DZ", "Z        Y|07070707070707070707", 10},
    {"SaveAndRestore", kAnsi, "ab\x1b[s\r\ncd\x1b[uX", "abX|070707\ncd|0707"},
    {"ClearScreenHomes", kAnsi, "junk\r\nmore\x1b[2JX", "X|07"},
    {"ClearScreenInTheAttribute", kAnsi, "\x1b[44m\x1b[2J\x1b[2;1HX", "    |17171717\nX   |17171717", 4},
    {"EraseToTheEndOfTheLine", kAnsi, "abcdef\r\x1b[3C\x1b[KZ", "abcZ|07070707", 6},
    {"EraseToTheEndOfTheScreen", kAnsi, "a\r\nb\r\nc\x1b[2;1H\x1b[J", "a|07\n|"},
    {"ExactWidthLineTakesOneRow", kAnsi, "abcd\r\nef", "abcd|07070707\nef|0707", 4},
    {"LongLinesWrap", kAnsi, "abcdef", "abcd|07070707\nef|0707", 4},
    {"LfGoesOneRowDownInItsColumn", kAnsi, "ab\ncd", "ab|0707\n  cd|07070707"},
    {"LfStartsANewLineInAFileOfLfLines", kAnsi, "ab\ncd", "ab|0707\ncd|0707", 80, true},
    {"CrAloneOverwrites", kAnsi, "abc\rX", "Xbc|070707"},
    {"TabToTheNextMultipleOfEight", kAnsi, "a\tb", "a       b|070707070707070707"},
    {"BackspaceMovesLeft", kAnsi, "ab\x08X", "aX|0707"},
    {"BellDrawsNothing", kAnsi,
     "a\x07"
     "b",
     "ab|0707"},
    {"OtherControlsAreGlyphs", kAnsi, "\x01\x0c\x7f\x00"sv, "\\x01\\x0C\\x7F\\x00|07070707"},
    {"EndOfFileEndsTheText", kAnsi, "ab\x1a\x1b[31mcd", "ab|0707"},
    {"EndOfFileInsideASequence", kAnsi,
     "ab\x1b[3\x1a"
     "1mcd",
     "ab|0707"},
    {"ScreenModesChangeNothing", kAnsi, "\x1b[?7lA\x1b[?7h\x1b[=7hB\x1b[?25lC", "ABC|070707"},
    {"MusicIsSkipped", kAnsi, "\x1b[MFT225O3L8GL8<E\x0eX\x1b[NCDE\x0eY", "XY|0707"},
    {"MusicEndsAtAControl", kAnsi, "\x1b[MABC\r\nX", "|\nX|07"},
    {"NumberedMIsNoMusic", kAnsi, "\x1b[2MXY", "XY|0707"},
    {"ABrokenSequenceIsText", kAnsi, "\x1b[1;\xdbX", "\\xDBX|0707"},
    {"EscapeStartsAgain", kAnsi, "\x1b[31\x1b[32mA", "A|02"},
    {"TwoByteEscapesAreIgnored", kAnsi,
     "\x1b"
     "7A\x1b"
     "cB",
     "AB|0707"},
    {"UnknownSequencesAreIgnored", kAnsi, "\x1b[5nA\x1b[1 qB\x1b[>1;2mC", "ABC|070707"},
    {"HugeCountsStopAtTheEdge", kAnsi, "\x1b[99999999999999999999CX", "         X|07070707070707070707", 10},
    {"OnlySixteenParametersCount", kAnsi,
     "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mA\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;32mB", "AB|0407"},
};

// The digits are background, then foreground. A line end inside a code fills the missing digits
// with 0, so "@X1" gives 10 and "@X" gives 00, but a lone "@" stays text. The colour lasts into
// the next line. A line of exactly the width must not wrap before its CR LF, or an empty row would
// follow it.
const Case kPcboardCases[] = {
    {"Code", kPcb, "@X1FHi", "Hi|1F1F"},
    {"BlinkingBackground", kPcb, "@X8EHi", "Hi|8E8E"},
    {"LowerCaseIsText", kPcb, "@x1fA@X1f", "@x1fA@X1f|070707070707070707"},
    {"ABrokenCodeIsText", kPcb, "@X@X1FA", "@XA|07071F"},
    {"LoneAtSigns", kPcb, "joe@bbs @", "joe@bbs @|070707070707070707"},
    {"ACodeCutByTheLineEnd", kPcb, "A@X1\r\nB", "A|07\nB|10"},
    {"AnXCutByTheLineEnd", kPcb, "A@X\r\nB", "A|07\nB|00"},
    {"AnAtCutByTheLineEnd", kPcb, "A@\r\nB", "A@|0707\nB|07"},
    {"RawAnsiInTheLine", kPcb, "@X1F\x1b[2;1HHi", "|\nHi|1F1F"},
    {"SgrChangesACode", kPcb, "@X1F\x1b[31mA", "A|1C"},
    {"LongLinesWrap", kPcb, "abcdef\r\nx", "abcd|07070707\nef|0707\nx|07", 4},
    {"ExactWidthLineTakesOneRow", kPcb, "@X0Eabcd\r\nx", "abcd|0E0E0E0E\nx|0E", 4},
};

// Hex digits count in either case here, unlike PCBoard's. When a lead turns out to start no code,
// only that character is text and the next is tried as a lead again: in "@@1F@A" the first "@" is
// drawn and "@1F@" still sets the colour.
const Case kWildcatTelegardCases[] = {
    {"WildcatCode", kWc, "@0F@Hi", "Hi|0F0F"},
    {"WildcatLowerCase", kWc, "@1e@A@Cf@B", "AB|1ECF"},
    {"WildcatUnclosed", kWc, "@0F Hi", "@0F Hi|070707070707"},
    {"WildcatAddress", kWc, "a@b.c", "a@b.c|0707070707"},
    {"WildcatAtBeforeACode", kWc, "@@1F@A", "@A|071F"},
    {"TelegardCode", kTg, "`0EHi", "Hi|0E0E"},
    {"TelegardBackground", kTg, "`1FA`4eB", "AB|1F4E"},
    {"TelegardNotACode", kTg, "`Go`", "`Go`|07070707"},
    {"TelegardGraveBeforeACode", kTg, "``0EA", "`A|070E"},
};

// Pipe numbers are decimal: 0 to 15 set the foreground, 16 to 31 the background as the number less
// 16, bit 7 included. "|14|26" is E on 10, so AE; a later "|17" replaces all four background bits.
// Mystic's X and Y are places counted from 1, A to D relative moves. In Celerity, "|S" turns the
// letters after it to the background and a second "|S" turns them back: "|S|b" gives 17, then
// "|S|Y" gives 1E.
const Case kPipeCelerityCases[] = {
    {"PipeForeground", kPipe, "|12A|03B", "AB|0C03"},
    {"PipeBackgroundKeepsTheForeground", kPipe, "|15|17A", "A|1F"},
    {"PipeHighBackground", kPipe, "|14|26A", "A|AE"},
    {"PipeLowBackgroundClearsBit7", kPipe, "|26|17A", "A|17"},
    {"PipeBeyond31IsText", kPipe, "|32A", "|32A|07070707"},
    {"PipeClearScreen", kPipe, "junk\r\n|CLX", "X|07"},
    {"PipeOtherMciCodesAsTheyStand", kPipe, "|PA|C1", "|PA|C1|070707070707"},
    {"PipeInProse", kPipe, "a | b|", "a | b||070707070707"},
    {"MysticScreenCodes", kPipe, "|[X05a|[Y03b|[A01c|[B02|[D03d|[C01e",
     "    a|0707070707\n      c|07070707070707\n     b|070707070707\n    d e|07070707070707"},
    {"MysticClearToTheEnd", kPipe, "abcdef|[D04|[K|[x|[X9", "ab|[x|[X9|070707070707070707", 12},
    {"CelerityForeground", kCel, "|rA|RB", "AB|040C"},
    {"CeleritySwapSetsTheBackground", kCel, "|S|bA|S|YB", "AB|171E"},
    {"CelerityBrightBackground", kCel, "|S|WA", "A|F7"},
    {"CelerityUnknownLetter", kCel, "|zA|07", "|zA|07|070707070707"},
};

// A centred line starts after (width - length) / 2 blanks, so it can be placed only once its end
// is known: "abcd" in 10 columns gets 3. The two bytes of a heart take no room, so "ab" gets 4
// with or without one, and the blanks keep the colour from before it. The byte 02h after a heart
// means the same as the digit 2.
const Case kWwivCases[] = {
    {"Hearts", kWwiv,
     "\x03"
     "1A\x03"
     "4B\x03"
     "6C",
     "ABC|0B1F8C"},
    {"BinaryHearts", kWwiv,
     "\x03\x02"
     "A\x03\x00"
     "B"sv,
     "AB|0E07"},
    {"PipeHash", kWwiv, "|#2A|#9B", "AB|0E03"},
    {"NotAHeart", kWwiv, "\x03xA|x", "\\x03xA|x|0707070707"},
    {"CentredLine", kWwiv,
     "\x02"
     "abcd\r\nx",
     "   abcd|07070707070707\nx|07", 10},
    {"CentredCodesTakeNoRoom", kWwiv,
     "\x02\x03"
     "1ab\r\n",
     "    ab|070707070B0B", 10},
    {"CentredLastLine", kWwiv,
     "\x02"
     "ab",
     "    ab|070707070707", 10},
};

// Bytes from 80h up move right by the byte less 7Fh: 83h moves 4 columns, so "b" lands in column
// 6. Digits set the background in ANSI's order, so 4 is blue and gives 17. The "/" code starts a
// line only away from column one, which is why "d" follows "c" with no empty row between.
const Case kCtrlACases[] = {
    {"ForegroundsInAnsiOrder", kCtrlA,
     "\x01rA\x01"
     "BB\x01yC",
     "ABC|040106"},
    {"BrightStays", kCtrlA, "\x01h\x01gA", "A|0A"},
    {"BackgroundInAnsiOrder", kCtrlA,
     "\x01"
     "4\x01wA",
     "A|17"},
    {"BlinkNormalBrightBackground", kCtrlA,
     "\x01iA\x01nB\x01"
     "eC",
     "ABC|870787"},
    {"ClearScreen", kCtrlA, "junk\x01lX", "X|07"},
    {"Home", kCtrlA, "ab\r\ncd\x01'X", "Xb|0707\ncd|0707"},
    {"ClearToTheEndOfTheLine", kCtrlA, "abcdef\r\x01>X", "X|07", 6},
    {"ClearToTheEndOfTheScreen", kCtrlA, "a\r\nb\x01'\x01jX", "X|07"},
    {"Left", kCtrlA, "ab\x01<X", "aX|0707"},
    {"CrAndLf", kCtrlA, "ab\x01[X\x01]Y", "Xb|0707\n Y|0707"},
    {"LiteralCtrlA", kCtrlA,
     "a\x01"
     "Ab",
     "a\\x01b|070707"},
    {"EndOfFile", kCtrlA, "a\x01zb", "a|07"},
    {"PushAndPop", kCtrlA, "\x01r\x01+\x01gA\x01-B", "AB|0204"},
    {"NewLineUnlessAtColumnOne", kCtrlA, "ab\x01/c\r\n\x01/d", "ab|0707\nc|07\nd|07"},
    {"CursorRight", kCtrlA,
     "a\x01\x83"
     "b",
     "a    b|070707070707"},
    {"PausesAndUnknownCodesDrawNothing", kCtrlA,
     "a\x01p\x01"
     "9\x01,b",
     "ab|0707"},
    {"AtCodesAsTheyStand", kCtrlA, "@HOT@", "@HOT@|0707070707"},
};

// Arguments are raw bytes and must be taken by count, whatever controls they look like. In Moves,
// X goes to row 2, column 3; up one, Y lands in column 4; two steps left put Z in column 3; down
// and right put W in row 2, column 5. ClearBox takes attribute, rows and columns from the cursor,
// so 1F, 2, 3 at column 2 blanks columns 2 to 4 of two rows.
const Case kAvatarCases[] = {
    {"Attribute", kAvt,
     "\x16\x01\x1f"
     "A",
     "A|1F"},
    {"AttributeLosesBit7BlinkSetsIt", kAvt,
     "\x16\x01\x9f"
     "A\x16\x02"
     "B",
     "AB|1F9F"},
    {"Moves", kAvt, "\x16\x08\x02\x03X\x16\x03Y\x16\x05\x16\x05Z\x16\x04\x16\x06W", "  ZY|07070707\n  X W|0707070707"},
    {"ClearToTheEndOfTheLine", kAvt, "abcdef\r\x16\x07", "|", 6},
    {"Repeat", kAvt, "\x19\xdb\x05", "\\xDB\\xDB\\xDB\\xDB\\xDB|0707070707"},
    // 0Ah as a count is no line end, in a file of LF lines too.
    {"RepeatTenTimesInAFileOfLfLines", kAvt, "\x19-\x0a\nb", "----------|07070707070707070707\nb|07", 80, true},
    {"RepeatNone", kAvt,
     "\x19\xdb\x00"
     "A"sv,
     "A|07"},
    {"ClearScreenSetsAttribute3", kAvt,
     "junk\x0c"
     "A",
     "A|03"},
    {"InsertModeUntilAnotherCommand", kAvt, "abc\r\x16\x09XY\x16\x03Z", "XYZbc|0707070707"},
    {"DeleteChar", kAvt, "abc\r\x16\x0e", "bc|0707"},
    {"ClearBox", kAvt, "aaaaaa\r\nbbbbbb\x16\x08\x01\x02\x16\x0c\x1f\x02\x03",
     "a   aa|071F1F1F0707\nb   bb|071F1F1F0707", 6},
    {"FillBox", kAvt, "\x16\x0d\x1e*\x01\x02", "**|1E1E"},
    {"ScrollUp", kAvt, "a\r\nb\r\nc\x16\x0a\x01\x01\x01\x03\x01", "b|07\nc|07\n|"},
    {"ScrollDown", kAvt, "a\r\nb\r\nc\x16\x0b\x02\x01\x01\x03\x01", "|\n|\na|07"},
    {"Pattern", kAvt,
     "\x16\x19\x02"
     "ab\x03",
     "ababab|070707070707"},
    {"UnknownCommand", kAvt,
     "\x16\x0f"
     "A",
     "A|07"},
    {"AnsiToo", kAvt, "\x16\x01\x1f\x1b[31mA", "A|1C"},
};

// CR, LF and CR LF each end one line. When the pair is split between two Feeds, the LF must still
// be seen as the CR's partner, or "d" would land a row too low.
const Case kTextCases[] = {
    {"EveryByteAGlyph", kText, "a\tb\x1b[31m@X1F", "a\\x09b\\x1B[31m@X1F|070707070707070707070707"},
    {"LineEnds", kText, "a\rb\nc\r\nd", "a|07\nb|07\nc|07\nd|07"},
    {"EndOfFile", kText,
     "a\x1a"
     "b",
     "a|07"},
    {"LongLinesWrap", kText, "abcdef", "abcd|07070707\nef|0707", 4},
};

// Each table has its own prefix, so a case name such as LongLinesWrap can stand in several tables.
INSTANTIATE_TEST_SUITE_P(Ansi, DialectCasesTest, ::testing::ValuesIn(kAnsiCases), testing::CaseName());
INSTANTIATE_TEST_SUITE_P(Pcboard, DialectCasesTest, ::testing::ValuesIn(kPcboardCases), testing::CaseName());
INSTANTIATE_TEST_SUITE_P(WildcatTelegard, DialectCasesTest, ::testing::ValuesIn(kWildcatTelegardCases),
                         testing::CaseName());
INSTANTIATE_TEST_SUITE_P(PipeCelerity, DialectCasesTest, ::testing::ValuesIn(kPipeCelerityCases), testing::CaseName());
INSTANTIATE_TEST_SUITE_P(Wwiv, DialectCasesTest, ::testing::ValuesIn(kWwivCases), testing::CaseName());
INSTANTIATE_TEST_SUITE_P(CtrlA, DialectCasesTest, ::testing::ValuesIn(kCtrlACases), testing::CaseName());
INSTANTIATE_TEST_SUITE_P(Avatar, DialectCasesTest, ::testing::ValuesIn(kAvatarCases), testing::CaseName());
INSTANTIATE_TEST_SUITE_P(Text, DialectCasesTest, ::testing::ValuesIn(kTextCases), testing::CaseName());

// The view cuts a PCBoard file into lines by its own rules and hands them over one at a time.
TEST(PcboardDecoderTest, TakesTheViewsLinesOneAtATime) {
  const std::unique_ptr<Decoder> decoder = MakeDecoder(Dialect::kPcboard, {4, false});
  // "abcd" fills the width of 4 exactly and still takes one row. "@X1" draws nothing, yet its
  // colour carries on to "x" and "y". If the sequence after "x" stayed open, "y" would be taken as
  // its final byte and not drawn.
  for (std::string_view line : {"abcd", "@X1", "x\x1b[1", "y"}) {
    decoder->Feed(line);
    decoder->EndLine();
  }
  decoder->Finish();
  // "@X1" at a line's end is @X10; an unfinished sequence ends with its line.
  EXPECT_EQ(Picture(decoder->canvas()), "abcd|07070707\n|\nx|10\ny|10");
}

// A whole file says how its lines end: LF lines where none ends with CR LF (as after a copy
// through git), and then each LF starts a new line; in a file of CR LF lines a lone LF goes one
// row down in its column, as in Avatar art that moves down with it.
TEST(DecodeTest, AFileOfLfLinesStartsEachLineAfresh) {
  // Decode sees the whole input and so can judge the line ends itself, where MakeDecoder has to be
  // told through its options.
  for (const Dialect d : {Dialect::kAnsi, Dialect::kAvatar, Dialect::kPipe, Dialect::kCtrlA, Dialect::kWildcat}) {
    SCOPED_TRACE(InfoOf(d).name);
    // The LF at the end adds no row to the picture.
    EXPECT_EQ(Picture(Decode(d, "ab\ncd\n").canvas), "ab|0707\ncd|0707");
    // One CR LF is enough to make the earlier LF a plain move down: "cd" starts in column 3, and
    // "e" is back in column 1.
    EXPECT_EQ(Picture(Decode(d, "ab\ncd\r\ne\r\n").canvas), "ab|0707\n  cd|07070707\ne|07");
  }
}

// The flag in the options, second after the width, is only the starting value: it holds when the
// input has no switch, and a ?33l in the input turns it off. Of several switches the last one
// counts.
TEST(AnsiDecoderTest, TheIceSwitchAndSauceFlagGoToTheCanvas) {
  EXPECT_TRUE(Decode(Dialect::kAnsi, "\x1b[?33h").canvas.Ice());
  EXPECT_FALSE(Decode(Dialect::kAnsi, "\x1b[?33h\x1b[?33l").canvas.Ice());
  EXPECT_TRUE(Decode(Dialect::kAnsi, "x", {80, true}).canvas.Ice());
  EXPECT_FALSE(Decode(Dialect::kAnsi, "\x1b[?33l", {80, true}).canvas.Ice());
}

}  // namespace
}  // namespace tavix
