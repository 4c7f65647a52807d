// Every writer's output, SAUCE record and all, read back by a second reader made from the
// dialects' descriptions alone (support/reference_reader.h) instead of by Tavix's own: the
// real files of both corpora and seeded random canvases draw cell for cell what was written,
// wherever the dialect holds the canvas. The reader is first held to the descriptions' own
// examples, so that its agreeing with the writers means something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dialects/detect.h"
#include "dialects/encoder.h"
#include "support/corpus.h"
#include "support/encoding.h"
#include "support/reference_reader.h"
#include "support/sauce_hints.h"
#include "text/sauce_record.h"

namespace tavix {
namespace {

using testing::RefDialect;
using testing::RefScreen;

std::string ReadBytes(const std::filesystem::path& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

std::string CellWords(std::uint8_t ch, std::uint8_t attr) {
  char text[32];
  if (ch >= 0x20 && ch < 0x7F) {
    std::snprintf(text, sizeof text, "'%c' in %02Xh", ch, attr);
  } else {
    std::snprintf(text, sizeof text, "%02Xh in %02Xh", ch, attr);
  }
  return text;
}

// Where `screen` does not show `canvas`: the first cell that differs (1-based), else the
// height, the iCE flag where a cell's bit 7 shows it, the palette or the font; empty where
// it shows it all.
std::string FirstDifference(const Canvas& canvas, const RefScreen& screen) {
  if (screen.width != canvas.Width())
    return "written " + std::to_string(canvas.Width()) + " wide, read " + std::to_string(screen.width);
  const int rows = std::min(canvas.Rows(), static_cast<int>(screen.rows.size()));
  bool bit7 = false;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < canvas.Width(); ++c) {
      const Cell want = canvas.At(r, c);
      const testing::RefCell got = screen.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      bit7 = bit7 || (want.attr & 0x80) != 0;
      if (got.ch != want.ch || got.attr != want.attr)
        return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": written " +
               CellWords(want.ch, want.attr) + ", read " + CellWords(got.ch, got.attr);
    }
  }
  if (rows != canvas.Rows() || rows != static_cast<int>(screen.rows.size()))
    return "written " + std::to_string(canvas.Rows()) + " rows, read " + std::to_string(screen.rows.size());
  if (bit7 && screen.ice != canvas.Ice())
    return std::string("bit 7 written as ") + (canvas.Ice() ? "a bright background" : "blink") + ", read as " +
           (screen.ice ? "a bright background" : "blink");
  if (screen.palette.value_or(CanvasPalette::Vga().rgb6) != canvas.Palette().value_or(CanvasPalette::Vga()).rgb6)
    return "another palette";
  const bool sameFont =
      canvas.Font().has_value() == screen.font.has_value() &&
      (!canvas.Font() || (canvas.Font()->height == screen.font->height &&
                          canvas.Font()->glyphs == screen.font->glyphs && canvas.Font()->bits == screen.font->bits));
  if (!sameFont) return "another font";
  return {};
}

RefDialect RefOf(Dialect d) { return testing::RefDialectNamed(InfoOf(d).name).value(); }

// `canvas` written in each dialect that holds it, as --to writes a file (its SAUCE record
// after it), and read by the reference reader; also without the record, where the writer
// says the bytes alone read the same. Every difference fails; `held` counts the outputs read.
void ExpectReadsBack(const std::string& what, const Canvas& canvas, std::map<Dialect, int>& held) {
  for (const Dialect d : testing::kWritten) {
    const Encoded out = Encode(d, canvas);
    if (out.loss) continue;
    ++held[d];
    const std::string file = out.bytes + BuildSauce({}, SauceFormatFor(d, canvas), out.bytes.size());
    const std::string withRecord = FirstDifference(canvas, testing::ReferenceRead(RefOf(d), file));
    EXPECT_EQ(withRecord, "") << what << " as " << InfoOf(d).name;
    const bool bare =
        d == Dialect::kXbin || (out.readBack.width == (d == Dialect::kBin ? 160 : 80) && !out.readBack.ice);
    if (bare && withRecord.empty()) {
      EXPECT_EQ(FirstDifference(canvas, testing::ReferenceRead(RefOf(d), out.bytes)), "")
          << what << " as " << InfoOf(d).name << ", without its SAUCE record";
    }
  }
}

// The files of a corpus folder, decoded as the program decodes them: each file the reference
// reader knows the dialect of draws the same for both readers, and each is written in every
// dialect and read back.
void ExpectFolderReadsAlike(const std::filesystem::path& folder, int atLeast) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(static_cast<int>(files.size()), atLeast);
  std::map<Dialect, int> held;
  for (const std::filesystem::path& path : files) {
    const std::string bytes = ReadBytes(path);
    const testing::SplitFile file = testing::SplitSauce(bytes);
    const Dialect dialect = DetectDialect(file.content, file.sauce).dialect;
    const Canvas canvas = Decode(dialect, file.content, OptionsFor(dialect, file.sauce)).canvas;
    const std::string name = std::filesystem::relative(path, folder).string();
    if (const auto ref = testing::RefDialectNamed(InfoOf(dialect).name)) {
      EXPECT_EQ(FirstDifference(canvas, testing::ReferenceRead(*ref, bytes)), "") << name << " read as it is";
    }
    ExpectReadsBack(name, canvas, held);
  }
  // Plain text holds none of them (they all have colours); every other dialect most.
  for (const Dialect d : testing::kWritten)
    if (d != Dialect::kText) {
      EXPECT_GE(held[d], static_cast<int>(files.size()) / 2) << InfoOf(d).name;
    }
}

TEST(ReferenceReadingTest, DialectCorpusReadsAlike) {
  if (!testing::HaveDialectCorpus()) GTEST_SKIP() << "no corpus at " << TAVIX_DIALECT_CORPUS_DIR;
  ExpectFolderReadsAlike(TAVIX_DIALECT_CORPUS_DIR, 29);
}

TEST(ReferenceReadingTest, PcboardCorpusReadsAlike) {
  if (!testing::HaveCorpus()) GTEST_SKIP() << "no corpus at " << TAVIX_CORPUS_DIR;
  ExpectFolderReadsAlike(TAVIX_CORPUS_DIR, 20);
}

// Random canvases, leaning on what two readers could take differently: text that looks like a
// code of some dialect (in either case, whole, cut short, or cut by a row's end and going on
// at the next row's start), controls, bytes above 7Fh after a Ctrl-A, bit 7, runs, blanks in
// colours, rows that fill the width or end in blanks.
class RandomCanvas {
 public:
  explicit RandomCanvas(unsigned seed) : random_(seed) {}

  Canvas Make() {
    static constexpr int kWidths[] = {1, 2, 3, 5, 8, 40, 64, 65, 79, 80, 80, 81, 132, 160, 255, 510, 1024};
    static constexpr std::string_view kPieces[] = {"@X1F", "@X1f", "@x1F", "@XG1", "@X7", "@0F@", "@0f@", "@1E", "@@",
                                                   "`0E", "`0e", "`G0", "``", "|07", "|15", "|16", "|23", "|24", "|31",
                                                   "|32", "|99", "|CL", "|cl", "|C", "||", "\x01", "\x01n",
                                                   "\x01"
                                                   "A",
                                                   "\x01\x9e", "\x01\xff", "\x16\x01\x1f", "\x16",
                                                   "\x19"
                                                   "a\x05",
                                                   "\x0c", "\x1b[31m", "\x1b", "\x1a", "\r", "\n", "\t", "\b", "\x07",
                                                   std::string_view("\0", 1), "\x7f", "\xdb", "\xdc", " ", "x", "Hello",
                                                   // What follows a code's lead, for a lead that ends the row before.
                                                   "X1F", "0F@", "0E", "07", "24", "CL", "n", "A", "\x9e", "\x01\x1f"};
    static constexpr std::string_view kLeads = "@`|\x01\x16\x19";
    static constexpr std::uint8_t kAttrs[] = {0x07, 0x07, 0x0F, 0x1F, 0x70, 0x08, 0x00, 0x8E, 0xF0, 0x87, 0x4E};
    Canvas canvas(kWidths[Below(std::size(kWidths))]);
    canvas.Grow(static_cast<int>(Below(7)));
    canvas.SetIce(Below(2) == 0);
    const bool plain = Below(5) == 0;  // grey on black throughout, for plain text
    auto attr = [&]() -> std::uint8_t {
      if (plain) return 0x07;
      return Below(4) == 0 ? static_cast<std::uint8_t>(random_()) : kAttrs[Below(std::size(kAttrs))];
    };
    for (int r = 0; r < canvas.Rows(); ++r) {
      const std::span<Cell> row = canvas.Row(r);
      const std::size_t used = Below(3) == 0 ? row.size() : Below(row.size() + 1);
      std::size_t c = 0;
      while (c < used) {
        const std::string_view piece = kPieces[Below(std::size(kPieces))];
        const std::uint8_t a = attr();
        const std::size_t times = Below(4) == 0 ? 1 + Below(70) : 1;
        for (std::size_t k = 0; k < piece.size() * times && c < used; ++k, ++c)
          row[c] = {static_cast<std::uint8_t>(piece[k % piece.size()]), a};
      }
      if (used == row.size() && Below(3) == 0)
        row.back() = {static_cast<std::uint8_t>(kLeads[Below(kLeads.size())]), attr()};
      // Blanks to the end in a colour of their own, now and then.
      if (Below(4) == 0) {
        const std::uint8_t a = attr();
        for (; c < row.size(); ++c) row[c] = {0x20, a};
      }
    }
    if (Below(8) == 0) {
      CanvasPalette palette;
      for (auto& rgb : palette.rgb6)
        for (auto& v : rgb) v = static_cast<std::uint8_t>(Below(64));
      canvas.SetPalette(palette);
    }
    if (Below(10) == 0) {
      const int height = 1 + static_cast<int>(Below(32)), glyphs = Below(2) == 0 ? 256 : 512;
      std::vector<std::uint8_t> bits(static_cast<std::size_t>(height * glyphs));
      for (auto& b : bits) b = static_cast<std::uint8_t>(random_());
      canvas.SetFont(CanvasFont{height, glyphs, std::move(bits)});
    }
    return canvas;
  }

 private:
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : random_() % n; }
  std::mt19937 random_;
};

TEST(ReferenceReadingTest, RandomCanvasesReadBackFromEveryDialect) {
  RandomCanvas maker(1994);
  std::map<Dialect, int> held;
  for (int i = 0; i < 400; ++i) ExpectReadsBack("random canvas " + std::to_string(i), maker.Make(), held);
  for (const Dialect d : testing::kWritten) EXPECT_GE(held[d], 40) << InfoOf(d).name;
}

// The reader against the descriptions' own examples and rules, one case each.
struct ReaderCase {
  const char* name;
  RefDialect dialect;
  std::string bytes;
  int width, rows;
  // Cells that must hold (0-based row and column, character, attribute).
  std::vector<std::array<int, 4>> cells;
  bool ice = false;
};

std::string WithSauce(std::string bytes, SauceFormat format) { return bytes + BuildSauce({}, format, bytes.size()); }

class ReferenceReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReferenceReaderTest, DrawsWhatTheDescriptionsSay) {
  const ReaderCase& c = GetParam();
  const RefScreen screen = testing::ReferenceRead(c.dialect, c.bytes);
  EXPECT_EQ(screen.width, c.width);
  ASSERT_EQ(static_cast<int>(screen.rows.size()), c.rows);
  EXPECT_EQ(screen.ice, c.ice);
  for (const auto& [row, col, ch, attr] : c.cells) {
    const testing::RefCell got = screen.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    EXPECT_EQ(CellWords(got.ch, got.attr), CellWords(static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)))
        << "row " << row << ", column " << col;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceReaderTest,
    ::testing::Values(
        ReaderCase{"PcboardWhiteOnBlue",
                   RefDialect::kPcboard,
                   "@X1Fa@X8eb@x1fc",
                   80,
                   1,
                   {{0, 0, 'a', 0x1F}, {0, 1, 'b', 0x8E}, {0, 2, '@', 0x8E}}},
        ReaderCase{"PcboardCarriesAnsi",
                   RefDialect::kPcboard,
                   "@X1Fa\x1b[0mb\x1b[1;31mc",
                   80,
                   1,
                   {{0, 0, 'a', 0x1F}, {0, 1, 'b', 0x07}, {0, 2, 'c', 0x0C}}},
        ReaderCase{"AnsiPendingWrap",
                   RefDialect::kAnsi,
                   std::string(80, 'x') + "\r\ny" + std::string(80, 'x') + "z\r\n",
                   80,
                   3,
                   {{0, 79, 'x', 0x07}, {1, 0, 'y', 0x07}, {2, 0, 'x', 0x07}, {2, 1, 'z', 0x07}}},
        ReaderCase{"AnsiLastLineEndAddsNoRow", RefDialect::kAnsi, "a\r\n\r\n", 80, 2, {{0, 0, 'a', 0x07}}},
        ReaderCase{
            "AnsiLfKeepsItsColumn", RefDialect::kAnsi, "ab\ncd\r\n", 80, 2, {{1, 1, ' ', 0x07}, {1, 2, 'c', 0x07}}},
        ReaderCase{"AnsiLfLinesStartAfresh", RefDialect::kAnsi, "ab\ncd\n", 80, 2, {{1, 0, 'c', 0x07}}},
        ReaderCase{"AnsiMoves",
                   RefDialect::kAnsi,
                   "\x1b[3;5Ha\x1b[A\x1b[2Db\x1b[sc\x1b[10C\x1b[ud\x1b[H\x1b[De\tf",
                   80,
                   3,
                   {{2, 4, 'a', 0x07}, {1, 3, 'b', 0x07}, {1, 4, 'd', 0x07}, {0, 0, 'e', 0x07}, {0, 8, 'f', 0x07}}},
        ReaderCase{"AnsiRendition",
                   RefDialect::kAnsi,
                   "\x1b[1;31;44ma\x1b[5;22mb\x1b[7mc\x1b[0;93;104md\x1b[39;49me",
                   80,
                   1,
                   {{0, 0, 'a', 0x1C}, {0, 1, 'b', 0x94}, {0, 2, 'c', 0xC1}, {0, 3, 'd', 0x9E}, {0, 4, 'e', 0x8F}}},
        ReaderCase{"AnsiClearsLines",
                   RefDialect::kAnsi,
                   "abc\x1b[44m\r\x1b[1C\x1b[K\r\nde\x1b[D\x1b[1K",
                   80,
                   2,
                   {{0, 0, 'a', 0x07},
                    {0, 1, ' ', 0x17},
                    {0, 79, ' ', 0x17},
                    {1, 0, ' ', 0x17},
                    {1, 1, ' ', 0x17},
                    {1, 2, ' ', 0x07}}},
        ReaderCase{"AnsiClearsTheScreen",
                   RefDialect::kAnsi,
                   "ab\r\ncd\x1b[41m\x1b[2Je",
                   80,
                   2,
                   {{0, 0, 'e', 0x47}, {0, 1, ' ', 0x47}, {1, 0, ' ', 0x47}, {1, 79, ' ', 0x47}}},
        ReaderCase{"AnsiIgnoresModesAndMusic",
                   RefDialect::kAnsi,
                   "\x1b[?7h\x1b[=7ha\x1b[MFCDE\x0e"
                   "b\x1b[?33hc",
                   80,
                   1,
                   {{0, 0, 'a', 0x07}, {0, 1, 'b', 0x07}, {0, 2, 'c', 0x07}},
                   true},
        ReaderCase{"AnsiSauceWidthAndIce",
                   RefDialect::kAnsi,
                   WithSauce("\x1b[5mab", {1, 1, 3, 0, true, true}),
                   3,
                   1,
                   {{0, 0, 'a', 0x87}},
                   true},
        ReaderCase{"AnsiEndsAt1Ah",
                   RefDialect::kAnsi,
                   "a\x1a"
                   "b",
                   80,
                   1,
                   {{0, 1, ' ', 0x07}}},
        ReaderCase{"AvatarCodes",
                   RefDialect::kAvatar,
                   "\x16\x01\x9f"
                   "a\x16\x02"
                   "b\x19z\x03\x16\x08\x02\x02"
                   "c\x16\x05\x16\x05"
                   "d\x16\x06"
                   "\x16\x06"
                   "e\x19\x0c\x01",
                   80,
                   2,
                   {{0, 0, 'a', 0x1F},
                    {0, 1, 'b', 0x9F},
                    {0, 4, 'z', 0x9F},
                    {1, 1, 'c', 0x9F},
                    {1, 0, 'd', 0x9F},
                    {1, 2, ' ', 0x07},
                    {1, 3, 'e', 0x9F},
                    {1, 4, 0x0C, 0x9F}}},
        ReaderCase{"AvatarClearsInAttribute3",
                   RefDialect::kAvatar,
                   "ab\x0c"
                   "c\x16\x01\x1f"
                   "d\x16\x07",
                   80,
                   1,
                   {{0, 0, 'c', 0x03}, {0, 1, 'd', 0x1F}, {0, 2, ' ', 0x1F}, {0, 79, ' ', 0x1F}}},
        ReaderCase{"AvatarAreasAndPatterns",
                   RefDialect::kAvatar,
                   "\x16\x0d\x1e#\x02\x03\x16\x19\x02"
                   "ab\x02\x16\x08\x01\x02\x16\x0e",
                   80,
                   2,
                   {{0, 0, 'a', 0x1E},
                    {0, 1, 'a', 0x1E},
                    {0, 2, 'b', 0x1E},
                    {0, 3, ' ', 0x07},
                    {0, 79, ' ', 0x1E},
                    {1, 2, '#', 0x1E},
                    {1, 3, ' ', 0x07}}},
        ReaderCase{"Wildcat",
                   RefDialect::kWildcat,
                   "@0F@a@1e@b@X1Fc",
                   80,
                   1,
                   {{0, 0, 'a', 0x0F}, {0, 1, 'b', 0x1E}, {0, 2, '@', 0x1E}}},
        ReaderCase{"Telegard",
                   RefDialect::kTelegard,
                   "`0Ea`1fb``0Ec",
                   80,
                   1,
                   {{0, 0, 'a', 0x0E}, {0, 1, 'b', 0x1F}, {0, 2, '`', 0x1F}, {0, 3, 'c', 0x0E}}},
        ReaderCase{
            "PipeCodes", RefDialect::kPipe, "|14|17a|31b|04c|32|CLd", 80, 1, {{0, 0, 'd', 0xF4}, {0, 1, ' ', 0xF4}}},
        ReaderCase{"PipeMysticCursor",
                   RefDialect::kPipe,
                   "ab\r\n|[X05c|[Y01d|[Xe",
                   80,
                   2,
                   {{1, 4, 'c', 0x07}, {0, 5, 'd', 0x07}, {0, 6, '|', 0x07}}},
        ReaderCase{"PipeHalves",
                   RefDialect::kPipe,
                   "|14|17a|31b|04c|32",
                   80,
                   1,
                   {{0, 0, 'a', 0x1E}, {0, 1, 'b', 0xFE}, {0, 2, 'c', 0xF4}, {0, 3, '|', 0xF4}}},
        ReaderCase{"CtrlAColours",
                   RefDialect::kCtrlA,
                   "\x01r\x01"
                   "4a\x01hb\x01"
                   "Ec\x01"
                   "0\x01gd\x01ne\x01"
                   "Af",
                   80,
                   1,
                   {{0, 0, 'a', 0x14},
                    {0, 1, 'b', 0x1C},
                    {0, 2, 'c', 0x9C},
                    {0, 3, 'd', 0x8A},
                    {0, 4, 'e', 0x07},
                    {0, 5, 0x01, 0x07},
                    {0, 6, 'f', 0x07}}},
        ReaderCase{"CtrlAMoves",
                   RefDialect::kCtrlA,
                   "ab\x01<c\x01\x83"
                   "d\x01/e\x01/\x01/\x01[\x01]f\x01Zg",
                   80,
                   4,
                   {{0, 1, 'c', 0x07}, {0, 6, 'd', 0x07}, {1, 0, 'e', 0x07}, {3, 0, 'f', 0x07}, {3, 1, ' ', 0x07}}},
        // A full row counts as wrapped already.
        ReaderCase{"CtrlAConditionalNewLineAfterAFullRow",
                   RefDialect::kCtrlA,
                   WithSauce("abc\x01/d\x01/\x01/e", {1, 0, 3, 0, false, true}),
                   3,
                   3,
                   {{1, 0, 'd', 0x07}, {2, 0, 'e', 0x07}}},
        ReaderCase{"BinWithoutSauce", RefDialect::kBin, std::string(322, 'a'), 160, 2, {{1, 0, 'a', 'a'}}},
        ReaderCase{"BinSauceWidth",
                   RefDialect::kBin,
                   WithSauce(std::string(4, 'a') + "\x1a\x1a", {5, 1, 0, 0, true, true}),
                   2,
                   2,
                   {{1, 0, 0x1A, 0x1A}},
                   true},
        ReaderCase{"XbinRuns",
                   RefDialect::kXbin,
                   std::string("XBIN\x1a\x03\x00\x02\x00\x10\x0c", 11) + "\x81\x07"
                                                                         "ab\xc1"
                                                                         "c\x1f\x81\x70"
                                                                         "de",
                   3,
                   2,
                   {{0, 0, 'a', 0x07}, {0, 1, 'b', 0x07}, {0, 2, 'c', 0x1F}, {1, 0, 'c', 0x1F}, {1, 1, 'd', 0x70}},
                   true},
        ReaderCase{"TextEveryByteAGlyph",
                   RefDialect::kText,
                   "\x1b[1m\t\x07\x01|07\r\nb",
                   80,
                   2,
                   {{0, 0, 0x1B, 0x07}, {0, 4, '\t', 0x07}, {0, 6, 0x01, 0x07}, {1, 0, 'b', 0x07}}}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix
