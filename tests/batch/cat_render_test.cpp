/*
 * Draws the same lines twice, by CatRenderer into a byte buffer and by RenderLine onto a scripted
 * machine's video page, and requires equal bytes. ScreenCat is the reference: it turns the cells
 * of row 1 back into escape codes and UTF-8. ExpectSameDrawing carries one pair of renderers
 * through a whole list of lines, so a wrong colour left behind by one line can also show in the
 * next. The lists come from the corpus folder, from a seeded random generator and from two very
 * long lines.
 */
#include "batch/cat_render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "batch/batch_test_support.h"
#include "console/console.h"
#include "console/cursor_text.h"
#include "document/render_line.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/corpus.h"
#include "support/null_dos.h"
#include "text/cp437.h"

namespace tavix {
namespace {

// Both renderers are given this one date, so output that depends on it can't differ between them
// or from one day to the next.
constexpr MacroDate kToday{2024, 3, 9};

// --cat as it was first made: each line drawn on a screen row by the viewer's own RenderLine
// and read back cell by cell. Slow, and by construction what the viewer shows.
class ScreenCat {
 public:
  ScreenCat(bool colourMode, BlinkMode blink) : blink_(blink) { state_.colourMode = colourMode; }
  std::string Line(const std::string& line) {
    // The result is how many columns of row 1 to read back. Cells further right are skipped, so
    // what an earlier, longer line left there stays out of the result.
    const int covered = RenderLine(ctx_, line, 1);
    const VideoPage& video = machine_.Video();
    // Empty at the start of each line, because the row before ended in a reset and no attribute
    // can be taken as still in force. From column 2 on it holds the attribute of the cell to the
    // left.
    std::optional<std::uint8_t> last;
    std::string row;
    for (int col = 1; col <= covered; ++col) {
      AppendSgr(row, last, video.Attr(1, col), false, blink_);
      last = video.Attr(1, col);
      row += Cp437ToUtf8(video.Char(1, col));
    }
    // A line that covers no cells gives a bare newline, with no reset before it.
    if (covered > 0) row += "\x1b[0m";
    return row + '\n';
  }

 private:
  BlinkMode blink_;
  testing::NullDos dos_;
  ScriptedBackend backend_;
  Machine machine_{backend_, dos_};
  Console con_{machine_};
  ProgramState state_;
  CursorText text_{con_, state_.printColour};
  Colour colour_{7, 0};
  MacroStates macros_;
  // Members are built in the order they are declared, so this one stays last: it is made from the
  // console, state, text, colour and macros above it.
  RenderContext ctx_{con_, state_, text_, colour_, macros_, kToday};
};

// Both ways over the same lines, in every mode; the colour state runs on through all of them.
void ExpectSameDrawing(const std::vector<std::string>& lines, const std::string& what) {
  for (bool colour : {true, false}) {
    for (BlinkMode blink : {BlinkMode::kTerminal, BlinkMode::kSoft, BlinkMode::kIce}) {
      // Both renderers are new for each of the 2 x 3 = 6 mode pairs, so no colour passes from one
      // pair to the next.
      ScreenCat screen(colour, blink);
      batch::CatRenderer fast(colour, blink, kToday);
      std::string out(batch::CatRenderer::kMaxLineBytes, '\0');
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string expected = screen.Line(lines[i]);
        // Line writes from the start of the buffer and returns the byte count; bytes beyond that
        // count may be left from an earlier line.
        const std::string got(out.data(), fast.Line(lines[i], out.data()));
        // The first difference ends this function, as the lines after it could differ merely
        // because of the colour carried on. It doesn't end the calling test, which goes on to its
        // next file.
        ASSERT_EQ(got, expected) << what << " line " << i + 1 << " colour " << colour << " blink "
                                 << static_cast<int>(blink) << ": " << lines[i];
      }
    }
  }
}

TEST(CatRender, CorpusFilesDrawAsOnTheScreen) {
  if (!testing::HaveCorpus()) GTEST_SKIP() << "no shared corpus at " << TAVIX_CORPUS_DIR;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TAVIX_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    ExpectSameDrawing(testing::DocumentLines(testing::Slurp(entry.path())), entry.path().filename());
    ++files;
  }
  // A corpus folder without a regular file would otherwise pass with nothing compared.
  EXPECT_GT(files, 0);
}

// Lines crowded with what is easy to get wrong: codes good and bad and cut off at the end,
// macros whole, broken and formed by removals, runs past column 80, every byte.
TEST(CatRender, RandomLinesDrawAsOnTheScreen) {
  std::mt19937 rnd(437);
  // Some pieces work only together: "@CL" followed by "S@" makes a whole macro, and "@PO@CLS@FF@"
  // turns into "@POFF@" once the "@CLS@" inside it is taken out.
  const std::vector<std::string> pieces = {"@X",
                                           "@X1F",
                                           "@X8E",
                                           "@XF0",
                                           "@X0",
                                           "@Xg7",
                                           "@x1F",
                                           "@XA",
                                           "@",
                                           "X",
                                           "1",
                                           "F",
                                           "@@X4E",
                                           "@POFF@",
                                           "@PON@",
                                           "@QOFF@",
                                           "@QON@",
                                           "@CLS@",
                                           "@DATAPHONE@",
                                           "@HOMEPHONE@",
                                           "@SYSDATE@",
                                           "@LASTDATEON@",
                                           "@SYSTIME@",
                                           "@PO",
                                           "@CL",
                                           "S@",
                                           "@PO@CLS@FF@",
                                           "@X@CLS@1F",
                                           "@SYS",
                                           "TIME@",
                                           "text",
                                           " ",
                                           "a longer run of words ",
                                           std::string(30, '='),
                                           std::string(75, '#')};
  std::vector<std::string> lines;
  for (int n = 0; n < 4000; ++n) {
    std::string line;
    // From 0 to 13 parts, so empty lines occur too. About one part in six is a single random byte.
    const int parts = static_cast<int>(rnd() % 14);
    for (int k = 0; k < parts; ++k) {
      if (rnd() % 6 == 0)
        line += static_cast<char>(rnd() % 256);
      else
        line += pieces[rnd() % pieces.size()];
    }
    lines.push_back(line);
  }
  ExpectSameDrawing(lines, "random");
}

TEST(CatRender, AHugeLineTakesNoMoreThanItsCells) {
  std::string line;
  // One round is 15 bytes, so this line is 300,000 bytes long. Its output still has to fit the
  // fixed buffer of kMaxLineBytes, which holds only if output is bounded by the cells drawn and
  // not by the input.
  for (int i = 0; i < 20000; ++i) line += "@X1F\xDB@X8E@POFF@";
  ExpectSameDrawing({line, std::string(100000, '\xB0') + "@X4E"}, "huge");
}

}  // namespace
}  // namespace tavix
