// --gif and --baud: frames read back with giflib's reader and held to the cells pixel by pixel.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "batch/batch_test_support.h"
#include "dialects/registry.h"
#include "document/build_up.h"
#include "picture/cell_fixtures.h"
#include "picture/test_fonts.h"
#include "support/corpus.h"
#include "support/gif_reading.h"
#include "support/picture_compare.h"
#include "support/sauce_fixture.h"

namespace tavix {
namespace {

using testing::GifRead;
using testing::SeenRows;
using testing::Slurp;
using testing::TempDir;

// What --cat draws of `file`, blinking cells marked.
SeenRows CatCells(const std::string& file, const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"--cat", file};
  args.insert(args.end(), options.begin(), options.end());
  const testing::BatchRun run = testing::Run(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return testing::CellsOfCat(run.out);
}

// The same in blink's hidden phase: a blinking cell its background alone.
SeenRows Hidden(SeenRows rows) {
  for (auto& row : rows)
    for (testing::SeenCell& cell : row)
      if (cell.blinks) cell.fg = cell.bg;
  return rows;
}

// A canvas as a picture of `rows` rows shows it, blinking cells in their visible phase, the
// rows it lacks blank.
SeenRows SeenOf(const Canvas& canvas, int rows) {
  SeenRows seen(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < canvas.Width(); ++c) {
      const Cell cell = r < canvas.Rows() ? canvas.At(r, c) : Cell{};
      seen[static_cast<std::size_t>(r)].push_back(testing::SeenAs(cell.ch, cell.attr, false));
    }
  return seen;
}

// What differs between the screen after frame `i` and `cells`, in the test font.
std::string FrameDifferences(const GifRead& gif, std::size_t i, const SeenRows& cells, int columns = 80,
                             testing::PixelLayout layout = {}) {
  return testing::PixelDifferences(gif.Rows(i), cells, 8, 16, testing::TestGlyphPixel, columns, layout);
}

bool Lit(char32_t glyph) {
  const std::optional<std::uint8_t> code = Cp437FromUnicode(glyph);
  for (int y = 0; code && y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (testing::TestGlyphPixel(*code, x, y)) return true;
  return false;
}

class BatchGif : public ::testing::Test {
 protected:
  BatchGif() { dir.Write("test.psf", testing::MakeTestFont(testing::TestFontShape())); }

  // `args` with the test font into g.gif, read back.
  GifRead Gif(std::vector<std::string> args) {
    args.insert(args.begin(), {"--gif", "--font", "test.psf"});
    args.insert(args.end(), {"-o", "g.gif", "--force"});
    const testing::BatchRun run = testing::Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string error;
    std::optional<GifRead> gif = testing::ReadGif("g.gif", error);
    EXPECT_TRUE(gif) << error;
    return gif.value_or(GifRead{});
  }

  TempDir dir;
};

struct BlinkCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> options;     // for --gif
  std::vector<std::string> catOptions;  // for --cat, beside --blink=terminal
  testing::PixelLayout layout{};
  friend void PrintTo(const BlinkCase& c, std::ostream* os) { *os << c.name; }
};

class BlinkingGif : public BatchGif, public ::testing::WithParamInterface<BlinkCase> {};

// Two frames at the VGA's rate, looping: the whole picture with the blinking cells shown, then
// the rectangle around those that look otherwise hidden, with them hidden.
TEST_P(BlinkingGif, ShowsBothPhasesOfWhatCatDraws) {
  const BlinkCase& c = GetParam();
  dir.Write("doc", c.bytes);
  const GifRead gif = Gif([&] {
    std::vector<std::string> args = c.options;
    args.push_back("doc");
    return args;
  }());
  std::vector<std::string> catOptions = c.catOptions;
  catOptions.push_back("--blink=terminal");
  const SeenRows cells = CatCells("doc", catOptions);
  const int cellWidth = c.layout.ninth ? 9 : 8;
  const int columns = gif.width / cellWidth;
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_TRUE(gif.loops);
  EXPECT_EQ(gif.frames[0].delay, 27);
  EXPECT_EQ(gif.frames[1].delay, 26);
  EXPECT_EQ(gif.frames[0].width, gif.width);
  EXPECT_EQ(gif.frames[0].height, gif.height);
  EXPECT_EQ(FrameDifferences(gif, 0, cells, columns, c.layout), "");
  EXPECT_EQ(FrameDifferences(gif, 1, Hidden(cells), columns, c.layout), "");
  // The second frame is the rectangle of the cells that change, and no more.
  int top = 1 << 20, left = 1 << 20, bottom = 0, right = 0;
  for (std::size_t r = 0; r < cells.size(); ++r)
    for (std::size_t col = 0; col < cells[r].size(); ++col) {
      const testing::SeenCell& cell = cells[r][col];
      if (!cell.blinks || cell.fg == cell.bg || !Lit(cell.glyph)) continue;
      top = std::min(top, static_cast<int>(r)), bottom = std::max(bottom, static_cast<int>(r) + 1);
      left = std::min(left, static_cast<int>(col)), right = std::max(right, static_cast<int>(col) + 1);
    }
  const auto pixelRow = [&](int row) {
    return static_cast<int>((static_cast<std::uint64_t>(row) * 16 * c.layout.num + c.layout.den - 1) / c.layout.den);
  };
  EXPECT_EQ(gif.frames[1].left, left * cellWidth);
  EXPECT_EQ(gif.frames[1].width, (right - left) * cellWidth);
  EXPECT_EQ(gif.frames[1].top, pixelRow(top));
  EXPECT_EQ(gif.frames[1].height, pixelRow(bottom) - pixelRow(top));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BlinkingGif,
    ::testing::Values(BlinkCase{"PcboardCodes",
                                "@X07plain @X8Fblinking@X07 and @XCEmore\r\nsecond @X1Fline@X9A also\r\n@X07end\r\n",
                                {},
                                {}},
                      // A blinking space shows nothing of its own: only the word is in the second frame.
                      BlinkCase{"AnsiBlinkAndABlankThatBlinks",
                                "\x1b[0mA \x1b[5;31mblinking\x1b[0m word\r\n\r\n\x1b[5m     \x1b[0m after\r\n",
                                {},
                                {}},
                      BlinkCase{"NineDotsAndLegacyRows",
                                "\x1b[0m\xC4\xC4\x1b[5;32m\xC4\xB3X\x1b[0m\xDA\r\n",
                                {"--letter-spacing=9", "--aspect=legacy"},
                                {},
                                {true, 27, 20}},
                      BlinkCase{"WideBinaryText",
                                std::string(160, '\0') + "B\x8E" + std::string(316, 'x'),
                                {"--from=bin"},
                                {"--from=bin"}},
                      // The view's overflow mark blinks.
                      BlinkCase{"ViewLayout", std::string(100, 'v') + "\r\n", {"--layout=view"}, {"--layout=view"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StillCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> options;
  std::vector<std::string> catOptions;
  friend void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }
};

class StillGif : public BatchGif, public ::testing::WithParamInterface<StillCase> {};

// Nothing that blinks, or bit 7 a bright background: one frame, held.
TEST_P(StillGif, IsOneFrame) {
  const StillCase& c = GetParam();
  dir.Write("doc", c.bytes);
  std::vector<std::string> args = c.options;
  args.push_back("doc");
  const GifRead gif = Gif(args);
  ASSERT_EQ(gif.frames.size(), 1u);
  EXPECT_FALSE(gif.loops);
  EXPECT_EQ(gif.frames[0].delay, 0);
  EXPECT_EQ(FrameDifferences(gif, 0, CatCells("doc", c.catOptions)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, StillGif,
    ::testing::Values(StillCase{"Plain", "@X1Fno blink @X4Ehere\r\n", {}, {}},
                      StillCase{"BlinkingBlanksOnly", "\x1b[5;44m    \x1b[0m text\r\n", {}, {}},
                      StillCase{"IceOption", "@X8Fbright @XCEback\r\n", {"--blink=ice"}, {"--blink=ice"}},
                      StillCase{"IceInTheFile", "\x1b[?33h\x1b[5;31mbright\x1b[0m\r\n", {}, {}},
                      StillCase{"Mono", "@X8Fmono @X1Fhere\r\n", {"-m"}, {"-m"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every file of the corpora, both phases against --cat.
TEST_F(BatchGif, OfTheCorporaShowWhatCatDraws) {
  if (!testing::HaveCorpus() && !testing::HaveDialectCorpus()) GTEST_SKIP() << "no shared corpus";
  for (const auto& file : testing::CorpusFiles()) {
    SCOPED_TRACE(file.string());
    dir.Write("art", Slurp(file));
    const GifRead gif = Gif({"--blink=terminal", "art"});
    const SeenRows cells = CatCells("art", {"--blink=terminal"});
    const int columns = static_cast<int>(gif.width / 8);
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_EQ(FrameDifferences(gif, 0, cells, columns), "");
    if (gif.frames.size() == 2) {
      EXPECT_EQ(FrameDifferences(gif, 1, Hidden(cells), columns), "");
    }
  }
}

// An ANSI file played at `baud` against its prefixes decoded whole.
struct BaudCase {
  const char* name;
  std::string bytes;
  int baud;
  friend void PrintTo(const BaudCase& c, std::ostream* os) { *os << c.name; }
};

class BaudGif : public BatchGif, public ::testing::WithParamInterface<BaudCase> {};

// A frame for each 30th of a second in which the cells changed, holding only the rectangle of
// what changed, each showing the file as far as it had come; the delays add up to the bytes'
// time, and the last frame, the whole file, is held.
TEST_P(BaudGif, PlaysTheFileAsItCame) {
  const BaudCase& c = GetParam();
  dir.Write("art.ans", c.bytes);
  const GifRead gif = Gif({"--baud", std::to_string(c.baud), "art.ans"});
  const std::uint64_t length = c.bytes.size();
  const auto end = static_cast<int>((length * 2000 + static_cast<std::uint64_t>(c.baud)) / (2 * c.baud));
  // The states the frames must show: nothing yet, then each change at a frame time, then all.
  std::vector<Canvas> states = {Canvas(80)};
  std::vector<int> times = {0};
  for (int k = 1; (10 * k + 1) / 3 < end; ++k) {
    const int time = (10 * k + 1) / 3;
    const std::size_t come = static_cast<std::size_t>(static_cast<std::uint64_t>(time) * c.baud / 1000);
    Canvas now = Decode(Dialect::kAnsi, std::string_view(c.bytes).substr(0, come)).canvas;
    if (SeenOf(now, 30) == SeenOf(states.back(), 30)) continue;
    states.push_back(std::move(now));
    times.push_back(time);
  }
  states.push_back(Decode(Dialect::kAnsi, c.bytes).canvas);
  times.push_back(end);
  int rows = 0;
  for (const Canvas& state : states) rows = std::max(rows, state.Rows());
  ASSERT_EQ(gif.frames.size(), states.size());
  EXPECT_FALSE(gif.loops);
  EXPECT_EQ(gif.height, rows * 16);
  EXPECT_EQ(gif.TotalDelay(), end);
  EXPECT_EQ(gif.frames.back().delay, 0);
  for (std::size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    if (i + 1 < states.size()) {
      EXPECT_EQ(gif.frames[i].delay, times[i + 1] - times[i]);
    }
    EXPECT_EQ(FrameDifferences(gif, i, SeenOf(states[i], rows)), "");
    if (i == 0 || i + 1 == states.size()) continue;
    const SeenRows was = SeenOf(states[i - 1], rows), now = SeenOf(states[i], rows);
    int top = rows, left = 80, bottom = 0, right = 0;
    for (int r = 0; r < rows; ++r)
      for (int col = 0; col < 80; ++col) {
        const auto at = [&](const SeenRows& s) {
          return s[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
        };
        if (at(was) == at(now)) continue;
        top = std::min(top, r), bottom = std::max(bottom, r + 1), left = std::min(left, col),
        right = std::max(right, col + 1);
      }
    EXPECT_EQ(gif.frames[i].left, left * 8);
    EXPECT_EQ(gif.frames[i].top, top * 16);
    EXPECT_EQ(gif.frames[i].width, (right - left) * 8);
    EXPECT_EQ(gif.frames[i].height, (bottom - top) * 16);
  }
  // The last frame is the whole drawing, as --cat draws it.
  SeenRows cells = CatCells("art.ans", {"--blink=terminal"});
  cells.resize(static_cast<std::size_t>(rows));
  EXPECT_EQ(FrameDifferences(gif, gif.frames.size() - 1, cells), "");
}

const std::string kMovingArt =
    "\x1b[2J\x1b[1;1HTop line\x1b[3;10H\x1b[1;33mthird row\x1b[1;1H\x1b[0mT0p\r\n\x1b[44m  blue  \x1b[0m"
    "\x1b[5;31m blinks\x1b[0m\r\n";

INSTANTIATE_TEST_SUITE_P(Speeds, BaudGif,
                         ::testing::Values(BaudCase{"Slow", kMovingArt, 300}, BaudCase{"Medium", kMovingArt, 2400},
                                           BaudCase{"Fast", kMovingArt, 115200},
                                           // A screen cleared late: rows that the end lacks
                                           // show blank in the last frame.
                                           BaudCase{"ClearedAtTheEnd", "one\r\ntwo\r\nthree\r\n\x1b[2Jx", 1200},
                                           // The last bytes change nothing; their time still counts.
                                           BaudCase{"QuietEnd", "text\x1b[0m\x1b[0m\x1b[0m\x1b[0m", 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// PCBoard lines, macros and colour codes arrive in step with their bytes and end whole.
TEST_F(BatchGif, PcboardLinesBuildUpToWhatCatDraws) {
  std::string doc;
  for (int i = 0; i < 30; ++i)
    doc += "@X1" + std::string(1, "0123456789ABCDEF"[i % 16]) + "line " + std::to_string(i) + " on @SYSDATE@\r\n";
  dir.Write("doc.pcb", doc);
  const GifRead gif = Gif({"--baud", "9600", "doc.pcb"});
  const int end = static_cast<int>((doc.size() * 2000 + 9600) / (2 * 9600));
  EXPECT_EQ(gif.TotalDelay(), end);
  // About one frame a 30th of a second: every one of them brings a visible byte.
  EXPECT_GE(gif.frames.size(), static_cast<std::size_t>(end * 3 / 10));
  EXPECT_LE(gif.frames.size(), static_cast<std::size_t>(end * 3 / 10 + 2));
  EXPECT_EQ(FrameDifferences(gif, gif.frames.size() - 1, CatCells("doc.pcb")), "");
  EXPECT_EQ(FrameDifferences(gif, 0, SeenRows(30)), "");  // nothing has come yet
}

TEST_F(BatchGif, OutputsAreNamedAndKeptAsThePngs) {
  dir.Write("a.pcb", "@X1Fa\r\n");
  dir.Write("b.ans", "b\r\n");
  dir.Write("b.pcb", "b\r\n");
  dir.MakeDir("out");
  auto run = testing::Run({"--gif", "--font", "test.psf", "a.pcb", "b.ans", "-d", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists("out/a.GIF"));
  EXPECT_TRUE(std::filesystem::exists("out/b.GIF"));
  EXPECT_EQ(OutputNameFor("x/y.z.ans", BatchOptions::kGif, true), "y.z.ans.GIF");
  // A second run finds them there; --force replaces them.
  run = testing::Run({"--gif", "--font", "test.psf", "a.pcb", "-d", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavix: out/a.GIF: File exists\n");
  EXPECT_EQ(testing::Run({"--gif", "--font", "test.psf", "a.pcb", "-d", "out", "--force"}).status, 0);
  // Two inputs that would write one output stop the run before it writes.
  run = testing::Run({"--gif", "--font", "test.psf", "b.ans", "b.pcb", "-d", "out", "--force"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("would both write out/b.GIF; nothing written"), std::string::npos) << run.err;
  EXPECT_EQ(testing::Run({"--gif", "--font", "test.psf", "b.ans", "b.pcb", "-d", "out", "--keep-ext"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists("out/b.ans.GIF"));
  // Without -o or -d, standard output (which the program refuses only when it is a terminal).
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--gif", "--font", "test.psf", "a.pcb"},
                                               {"--gif", "--font", "test.psf", "--baud=1200", "a.pcb", "-o", "-"}}) {
    run = testing::Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    dir.Write("stdout.gif", run.out);
    std::string error;
    const std::optional<GifRead> gif = testing::ReadGif("stdout.gif", error);
    ASSERT_TRUE(gif) << error;
    EXPECT_EQ(FrameDifferences(*gif, gif->frames.size() - 1, CatCells("a.pcb")), "");
  }
}

TEST_F(BatchGif, StandardInputPlaysToo) {
  const std::string doc = "\x1b[1;32mpiped\x1b[0m in\r\n";
  const testing::PipeFeeder feeder(doc);
  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  const auto run = testing::RunWith(dos, {"--gif", "--font", "test.psf", "--baud", "1200", "-", "-o", "p.gif"}, false,
                                    feeder.ReadEnd());
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  const std::optional<GifRead> gif = testing::ReadGif("p.gif", error);
  ASSERT_TRUE(gif) << error;
  EXPECT_EQ(gif->TotalDelay(), static_cast<int>((doc.size() * 2000 + 1200) / 2400));
}

// GIF's sides hold 65,535 pixels: 4,095 rows of 16-pixel letters; more is refused, saying so.
TEST_F(BatchGif, APictureTooTallIsRefusedSayingSo) {
  std::string tall;
  for (int i = 0; i < 4096; ++i) tall += "x\r\n";
  dir.Write("tall", tall);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--gif", "--font", "test.psf", "tall", "-o", "t.gif"},
        {"--gif", "--font", "test.psf", "--baud", "115200", "tall", "-o", "t.gif"}}) {
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: tall: Too many rows for a GIF picture: at most 4095 in this font (65535 pixels)\n");
    EXPECT_FALSE(std::filesystem::exists("t.gif"));
  }
  dir.Write("empty", "\x1b[0m");
  EXPECT_EQ(testing::Run({"--gif", "--font", "test.psf", "empty", "-o", "e.gif"}).err,
            "tavix: empty: Empty file: a picture needs one line at least\n");
}

// The screen after frame `i`, for the comparisons of whole pictures.
testing::RgbImage ScreenAfter(const GifRead& gif, std::size_t i) {
  return {static_cast<std::uint32_t>(gif.width), static_cast<std::uint32_t>(gif.height), gif.frames[i].screen};
}

// --scale N: the same frames, each N times as large at N times its place, every pixel of the
// screen after each a block of N by N of the unscaled one's; the same delays and loop.
TEST_F(BatchGif, ScaledFramesAreBlocksOfTheUnscaledOnes) {
  dir.Write("blinks", "@X07plain @X8Fblinking@X07 and @XCEmore\r\nsecond @X1Fline@X9A also\r\n");
  dir.Write("art.ans", kMovingArt);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"blinks"},
                                               {"--letter-spacing=9", "--aspect=legacy", "blinks"},
                                               {"--baud", "2400", "art.ans"}}) {
    SCOPED_TRACE(args.back() + (args.size() > 1 ? " " + args[0] : ""));
    const GifRead whole = Gif(args);
    std::vector<std::string> scaledArgs = args;
    scaledArgs.insert(scaledArgs.begin(), {"--scale", "3"});
    const GifRead scaled = Gif(scaledArgs);
    EXPECT_EQ(scaled.width, 3 * whole.width);
    EXPECT_EQ(scaled.height, 3 * whole.height);
    EXPECT_EQ(scaled.loops, whole.loops);
    ASSERT_EQ(scaled.frames.size(), whole.frames.size());
    ASSERT_GE(whole.frames.size(), 2u);
    for (std::size_t i = 0; i < whole.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const testing::GifFrame &a = whole.frames[i], &b = scaled.frames[i];
      EXPECT_EQ(std::vector<int>({b.left, b.top, b.width, b.height, b.delay}),
                std::vector<int>({3 * a.left, 3 * a.top, 3 * a.width, 3 * a.height, a.delay}));
      EXPECT_EQ(testing::ScaledDifferences(ScreenAfter(whole, i), ScreenAfter(scaled, i), 3), "");
    }
  }
}

// GIF's 65,535 pixels are of the scaled picture: fewer rows, and fewer columns, fit.
TEST_F(BatchGif, TheLimitsAreOfTheScaledPicture) {
  std::string tall;
  for (int i = 0; i < 2048; ++i) tall += "x\r\n";
  dir.Write("tall", tall);
  auto run = testing::Run({"--gif", "--font", "test.psf", "--scale", "2", "tall", "-o", "t.gif"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tavix: tall: Too many rows for a GIF picture: at most 2047 in this font at --scale 2 (65535 pixels)\n");
  // 1000 columns of 9 pixels at 8 times: 72,000 pixels across.
  std::string wide = "wide\r\n" + testing::SauceTail();
  const std::size_t record = wide.size() - 128;
  wide[record + 94] = 1, wide[record + 95] = 1;  // ANSI, 1000 columns
  wide[record + 96] = static_cast<char>(1000 & 0xFF), wide[record + 97] = static_cast<char>(1000 >> 8);
  dir.Write("wide.ans", wide);
  run = testing::Run({"--gif", "--font", "test.psf", "--letter-spacing=9", "--scale=8", "wide.ans", "-o", "t.gif"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tavix: wide.ans: Too many columns for a GIF picture: at most 910 in this font at --scale 8 (65535 "
            "pixels)\n");
  EXPECT_FALSE(std::filesystem::exists("t.gif"));
  EXPECT_EQ(testing::Run({"--gif", "--font", "test.psf", "--scale=8", "wide.ans", "-o", "t.gif"}).status, 0);
}

// --cat --baud on a clock of the test's: what was written by each time it slept.
struct PacedCat {
  testing::BatchRun run;
  std::vector<std::pair<std::chrono::nanoseconds, std::size_t>> written;  // by the time, the bytes
  std::chrono::nanoseconds end{0};
};

PacedCat CatAt(const std::vector<std::string>& args) {
  PacedCat paced;
  std::chrono::nanoseconds now{0};
  int out = -1;
  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  paced.run = testing::RunWith(dos, args, false, -1, [&](BatchStreams& s) {
    out = s.out;
    s.now = [&] { return now; };
    s.sleepUntil = [&](std::chrono::nanoseconds until) {
      struct stat st {};
      ::fstat(out, &st);
      paced.written.emplace_back(now, static_cast<std::size_t>(st.st_size));
      now = std::max(now, until);
    };
  });
  paced.end = now;
  return paced;
}

// Paced as the bytes came: by any time, the characters shown are about those whose bytes had
// come, never ahead by more than a 30th of a second; the whole as without --baud, in the
// bytes' time.
TEST(BatchCatBaud, WritesAtTheModemsPace) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + " of some text to show\r\n";
  dir.Write("doc", text);
  const PacedCat paced = CatAt({"--cat", "--baud", "1200", "doc"});
  ASSERT_EQ(paced.run.status, 0) << paced.run.err;
  EXPECT_EQ(paced.run.out, testing::Run({"--cat", "doc"}).out);
  EXPECT_EQ(paced.end, TimeOf(text.size(), 1200));
  ASSERT_GT(paced.written.size(), 100u);
  for (const auto& [time, size] : paced.written) {
    std::size_t shown = 0;  // the characters of the lines written so far
    for (const testing::SeenRows rows = testing::CellsOfCat(paced.run.out.substr(0, size) + "\n");
         const auto& row : rows)
      shown += row.size();
    std::size_t come = 0;
    const std::uint64_t bytes = BytesBy(time, 1200);
    for (std::size_t i = 0; i < bytes; ++i) come += text[i] != '\r' && text[i] != '\n';
    // What a 30th of a second brings; a row's colour codes share its time, so that its
    // characters may lag by their part of it.
    const std::size_t step = 1200 / 300 + 2, codes = 12;
    EXPECT_LE(shown, come + step) << "at " << time.count() << " ns";
    EXPECT_GE(shown + step + codes, come) << "at " << time.count() << " ns";
  }
  // A second file comes after the first; an ANSI one in its own order of rows.
  dir.Write("art.ans", kMovingArt);
  const PacedCat two = CatAt({"--cat", "--baud", "1200", "doc", "art.ans"});
  EXPECT_EQ(two.run.out, testing::Run({"--cat", "doc", "art.ans"}).out);
  EXPECT_EQ(two.end, TimeOf(text.size(), 1200) + TimeOf(kMovingArt.size(), 1200));
}

TEST(BatchGifOptions, GifTakesTheOptionsOfThePngAndBaud) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--gif", "--baud", "2400", "f"},
        {"--cat", "--baud=300", "f"},
        {"--gif", "--baud", "115200", "--font", "x", "--letter-spacing=9", "--aspect=legacy", "-m", "f", "-o", "g"},
        {"--gif", "--blink=ice", "--no-sauce-hints", "--layout=view", "a", "b", "-d", "out", "--keep-ext", "--force"},
        {"--gif", "--scale", "8", "--baud", "300", "f"}})
    EXPECT_EQ(ParseBatchOptions(args).error, "") << args[0] << " " << args[1];
  EXPECT_EQ(ParseBatchOptions({"--gif", "--baud", "2400", "f"}).baud, 2400);
  EXPECT_EQ(ParseBatchOptions({"--gif", "--scale=4", "f"}).scale, 4);
  EXPECT_TRUE(WantsBatch({"--gif", "f"}));
  EXPECT_FALSE(WantsBatch({"--baud", "2400", "f"}));  // the view's
}

}  // namespace
}  // namespace tavix
