#include "document/render_line.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/cursor_text.h"
#include "scripted/scripted_backend.h"
#include "support/case_name.h"
#include "support/null_dos.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

class RenderLineTest : public ::testing::Test {
 protected:
  // Draws one line on row 5 of a screen filled with '.' in 11h; returns the drawn row
  // as "characters|attribute letters" for columns 1-80.
  void Draw(const std::string& line) {
    RenderContext ctx{con, state, text, colour, macros, MacroDate{1991, 1, 5}};
    RenderLine(ctx, line, 5);
  }
  void SetUp() override {
    for (int c = 1; c <= 80; ++c) page.Char(5, c) = '.', page.Attr(5, c) = 0x11;
  }
  std::string Chars(int from, int to) const { return testing::RowText(page, 5, from, to); }

  testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  VideoPage& page = machine.Video();
  ProgramState state;
  CursorText text{con, state.printColour};
  Colour colour{7, 0};
  MacroStates macros;
};

TEST_F(RenderLineTest, ColourCodesBecomeAttributesAndAreRemoved) {
  Draw("AB@X4EC@X1FHello");
  EXPECT_EQ(Chars(1, 9), "ABCHello.");
  EXPECT_EQ(page.Attr(5, 1), 0x07);
  EXPECT_EQ(page.Attr(5, 3), 0x4E);
  EXPECT_EQ(page.Attr(5, 4), 0x1F);
  EXPECT_EQ(page.Attr(5, 9), 0x11);  // cells the line does not reach are untouched
  EXPECT_EQ(colour, (Colour{15, 1}));
}

TEST_F(RenderLineTest, BlinkingBackgroundsAndTheCarriedColour) {
  Draw("@X8EX");
  EXPECT_EQ(page.Attr(5, 1), 0x8E);
  EXPECT_EQ(colour, (Colour{30, 0}));
  Draw("Y");  // the next drawn line starts in the carried colour
  EXPECT_EQ(page.Attr(5, 1), 0x8E);
}

struct TextCase {
  const char* name;
  const char* line;
  const char* shown;     // characters from column 1
  std::uint8_t endAttr;  // MakeAttr of the colour state afterwards
};

class RenderTextTest : public RenderLineTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RenderTextTest, ShowsWhatIsNotACode) {
  Draw(GetParam().line);
  const std::string shown = GetParam().shown;
  EXPECT_EQ(Chars(1, static_cast<int>(shown.size())), shown);
  EXPECT_EQ(colour.Attr(), GetParam().endAttr);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderTextTest,
                         ::testing::Values(TextCase{"LowerCaseCodes", "@x1F@X1f", "@x1F@X1f.", 0x07},
                                           TextCase{"InvalidCodeThenValid", "@XZZ@X1F!", "@XZZ!.", 0x1F},
                                           TextCase{"CodeCutAtTheEnd", "Text@X", "Text.", 0x00},
                                           TextCase{"CodeCutAfterOneDigit", "Text@X4", "Text.", 0x40},
                                           TextCase{"TwoCodesNothingElse", "@X1F@X4E", ".", 0x4E},
                                           TextCase{"DoubledAtBeforeAMacroName", "@@CLS@X1Fz", "z.", 0x1F},
                                           TextCase{"ControlBytesAndNul", "a\tb\x1b[2J\n\0c", "a\tb\x1b[2J\n", 0x07},
                                           TextCase{"DataPhoneMacro", "Call @DATAPHONE@ now", "Call 999 555-1212 now.",
                                                    0x07},
                                           TextCase{"DateTimeAndASecondTime", "@SYSDATE@ @SYSTIME@ @SYSTIME@",
                                                    "01-05-91 12:00 @SYSTIME@.", 0x07}),
                         testing::CaseName());

TEST_F(RenderLineTest, SeventyNineColumnsAndTheOverflowMarker) {
  Draw(std::string(79, 'a'));
  EXPECT_EQ(Chars(79, 80), "a.");
  Draw(std::string(80, 'b'));
  EXPECT_EQ(Chars(78, 80), "bb\xF1");
  EXPECT_EQ(page.Attr(5, 80), 0x8C);
  EXPECT_EQ(state.printColour, (Colour{7, 0}));  // the last segment's marker leaves it
}

TEST_F(RenderLineTest, OverflowBeforeACodeAppliesThatCodeOnlyAndUsesTheCursor) {
  state.printColour = {7, 0};
  Draw(std::string(85, 'c') + "@X1Fmore@X4Eagain");
  EXPECT_EQ(Chars(79, 80), "c\xF1");
  EXPECT_EQ(page.Attr(5, 80), 0x8C);
  EXPECT_EQ(colour, (Colour{15, 1}));             // the first code still counts, not the second
  EXPECT_EQ(state.printColour, (Colour{28, 0}));  // the marker was printed at the cursor
  EXPECT_EQ(machine.GetCursor().row, 25);         // then the indicator field
}

TEST_F(RenderLineTest, MonoModeShowsEveryCodedTextIn02h) {
  state.colourMode = false;
  Draw("plain@X1Fcoded");
  EXPECT_EQ(page.Attr(5, 1), 0x07);
  EXPECT_EQ(page.Attr(5, 6), 0x02);
}

TEST_F(RenderLineTest, IndicatorFieldFollowsTheMacroStates) {
  struct Step {
    const char* line;
    const char* field;
  } steps[] = {{"x", "    "},     {"@POFF@", "(P) "},      {"y", "(P) "},         {"@QOFF@", "(PQ)"},
               {"@PON@", "(Q) "}, {"@PON@@POFF@", "(PQ)"}, {"@PON@@QON@", "    "}};
  for (const Step& s : steps) {
    Draw(s.line);
    EXPECT_EQ(testing::RowText(page, 25, 52, 51 + static_cast<int>(std::string(s.field).size())), s.field) << s.line;
    EXPECT_EQ(page.Attr(25, 52), 0x70);
  }
}

}  // namespace
}  // namespace tavix
