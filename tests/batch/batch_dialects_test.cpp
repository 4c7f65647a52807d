// Every dialect through --cat, the pictures and --info: what they draw is the file's canvas as
// the view reads it, cell for cell, and --from decides the dialect.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "batch/batch_test_support.h"
#include "batch/cat_render.h"
#include "document/document.h"
#include "picture/test_fonts.h"
#include "support/corpus.h"
#include "support/picture_reading.h"
#include "support/sauce_fixture.h"
#include "text/cp437.h"
#include "text/sauce_record.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;
using testing::SeenCell;
using testing::SeenRows;
using testing::Slurp;
using testing::TempDir;

// The canvas of a file as the view would draw it, its PCBoard lines too.
Canvas CanvasOf(const std::string& bytes, const MacroDate& today) {
  std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  Document doc;
  Reading reading{std::nullopt, today, true};
  reading.scan = UINT64_MAX;
  EXPECT_EQ(doc.Take(FileBytes{std::move(data), bytes.size()}, reading), 0) << doc.Problem();
  return doc.CanvasOf() != nullptr ? *doc.CanvasOf() : Canvas();
}

// In iCE colours bit 7 is a bright background.
SeenCell Seen(Cell c, bool ice) {
  const char32_t glyph = c.ch == 0 ? U' ' : Cp437ToUnicode(c.ch);
  return {glyph, testing::kVga[c.attr & 15], testing::kVga[(c.attr >> 4) & (ice ? 15 : 7)],
          !ice && (c.attr & 0x80) != 0};
}

// Where the cells --cat drew differ from the canvas: each row's cells as drawn, the rest of it
// blanks in the terminal's own colours.
std::string Differences(const Canvas& canvas, const SeenRows& cat) {
  if (cat.size() != static_cast<std::size_t>(canvas.Rows()))
    return std::to_string(cat.size()) + " rows, not " + std::to_string(canvas.Rows());
  for (int r = 0; r < canvas.Rows(); ++r)
    for (int c = 0; c < canvas.Width(); ++c) {
      const auto col = static_cast<std::size_t>(c);
      const SeenCell want = Seen(canvas.At(r, c), canvas.Ice());
      const SeenCell got =
          col < cat[static_cast<std::size_t>(r)].size() ? cat[static_cast<std::size_t>(r)][col] : Seen(Cell{}, false);
      if (got != want)
        return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": " + testing::Describe(got) +
               ", not " + testing::Describe(want);
    }
  return "";
}

std::vector<std::filesystem::path> DialectCorpus() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(TAVIX_DIALECT_CORPUS_DIR, ec))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Real files of every dialect, and the PCBoard corpus: --cat draws each one's canvas.
TEST(BatchDialects, CatDrawsTheCanvasCellForCell) {
  if (!testing::HaveDialectCorpus()) GTEST_SKIP() << "no dialect corpus at " << TAVIX_DIALECT_CORPUS_DIR;
  std::vector<std::filesystem::path> files = DialectCorpus();
  if (testing::HaveCorpus())
    for (const auto& e : std::filesystem::directory_iterator(TAVIX_CORPUS_DIR)) files.push_back(e.path());
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const auto run = testing::Run({"--cat", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Differences(CanvasOf(Slurp(file), {2024, 3, 9}), testing::CellsOfCat(run.out)), "");
  }
}

// A tall canvas, its rows drawn in pieces on threads, comes out whole and in order, as its rows
// drawn one after another would: the cells the file's last bytes draw on its first row too.
TEST(BatchDialects, ATallCanvasIsDrawnAsRowAfterRow) {
  TempDir dir;
  std::mt19937 random(7);
  std::string art;
  for (int row = 0; row < 6000; ++row) {
    for (int col = 0; col < 79; ++col) {
      if (random() % 5 == 0)
        art += "\x1b[" + std::to_string(random() % 2) + ";3" + std::to_string(random() % 8) + ";4" +
               std::to_string(random() % 8) + (random() % 9 == 0 ? ";5m" : "m");
      art += "\xB0\xB1\xB2\xDB ab"[random() % 7];
    }
    art += "\r\n";
  }
  art += "\x1b[H\x1b[1;33mtop";
  dir.Write("tall.ans", art);
  const Canvas canvas = CanvasOf(art, {2024, 3, 9});
  ASSERT_EQ(canvas.Rows(), 6000);
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    const auto run = testing::Run(mono ? Args{"--cat", "--mono", "tall.ans"} : Args{"--cat", "tall.ans"});
    ASSERT_EQ(run.status, 0) << run.err;
    if (!mono) {
      EXPECT_EQ(Differences(canvas, testing::CellsOfCat(run.out)), "");
    }
    batch::CatRenderer renderer(!mono, BlinkMode::kTerminal, MacroRules(MacroDate{2024, 3, 9}));
    std::string rows(batch::CatRenderer::RowBytes(canvas.Width()), '\0');
    std::string expected;
    for (int r = 0; r < canvas.Rows(); ++r) {
      std::vector<std::uint8_t> cells;
      for (const Cell c : canvas.Row(r))
        cells.insert(cells.end(), {c.ch, mono && c.attr != 0x07 ? std::uint8_t{2} : c.attr});
      expected.append(rows.data(), renderer.Row(cells, rows.data()));
    }
    expected += "\x1b[0m";  // the run's end
    EXPECT_TRUE(run.out == expected)
        << "the output differs from byte "
        << std::mismatch(run.out.begin(), run.out.end(), expected.begin(), expected.end()).first - run.out.begin();
  }
}

// The PNG holds every column of a canvas wider or narrower than the screen; the page too.
TEST(BatchDialects, PicturesHoldEveryColumn) {
  if (!testing::HaveDialectCorpus()) GTEST_SKIP() << "no dialect corpus at " << TAVIX_DIALECT_CORPUS_DIR;
  TempDir dir;
  dir.Write("test.psf", testing::MakeTestFont(testing::TestFontShape()));
  for (const char* name : {"bin/goo-metroid.bin", "bin/musical.bin", "ansi/clanad.ans", "pipe/mainmenu.asc"}) {
    SCOPED_TRACE(name);
    const std::string file = (std::filesystem::path(TAVIX_DIALECT_CORPUS_DIR) / name).string();
    const Canvas canvas = CanvasOf(Slurp(file), {2024, 3, 9});
    // The same blink for both, whatever the files' iCE flags.
    const SeenRows cells = testing::CellsOfCat(testing::Run({"--cat", "--blink=terminal", file}).out);
    const auto run = testing::Run({"--png", "--blink=terminal", "--font", "test.psf", file, "-o", "p.png", "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::PngDifferences("p.png", cells, 8, 16, testing::TestGlyphPixel, canvas.Width()), "");
    const auto html = testing::Run({"--html", file});
    EXPECT_EQ(std::count(html.out.begin(), html.out.end(), '\n') -
                  std::count(html.out.begin(), html.out.begin() + html.out.find("<pre>"), '\n'),
              canvas.Rows() + 4);  // each row a line, and <pre>'s own and the tail's
  }
}

TEST(BatchDialects, FromDecides) {
  TempDir dir;
  dir.Write("art.ans", "\x1b[1;31mRed\x1b[0m|07@X1F\r\n");
  struct Case {
    const char* from;
    std::string firstRow;  // as --cat draws it
  } cases[] = {
      {"ansi", "\x1b[0;91;40mRed\x1b[37m|07@X1F\x1b[0m"},
      {"pipe", "\x1b[0;91;40mRed\x1b[37m@X1F\x1b[0m"},
      {"pcboard", "\x1b[0;91;40mRed\x1b[37m|07\x1b[0m"},
      {"text", "\x1b[0;37;40m\xE2\x86\x90[1;31mRed\xE2\x86\x90[0m|07@X1F\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const auto run = testing::Run({"--cat", "--from", c.from, "art.ans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstRow);
    const auto info = testing::Run({"--info", "--json", std::string("--from=") + c.from, "art.ans"});
    EXPECT_NE(info.out.find(std::string("\"dialect\":\"") + c.from + "\",\"dialect_reason\":\"--from\""),
              std::string::npos)
        << info.out;
  }
  dir.Write("plain.ans", "\x1b[1;31mRed\x1b[0m and \x1b[44mblue\x1b[0m\r\n");
  EXPECT_NE(testing::Run({"--info", "plain.ans"}).out.find("\tansi\t4 ANSI sequences, no @X codes\t"),
            std::string::npos);
  const BatchOptions bad = ParseBatchOptions({"--cat", "--from", "klingon", "art.ans"});
  EXPECT_EQ(bad.error.substr(0, 26), "unknown dialect 'klingon' ");
}

// A file larger than 16 MiB is one dialect in every mode: the one its first 16 MiB show, as
// the view's first page reads it, though the codes of another fill the rest.
TEST(BatchDialects, ALargeFileIsTheDialectOfItsFirst16MiB) {
  TempDir dir;
  std::string bytes;
  while (bytes.size() < (16u << 20)) bytes += "@X1F" + std::string(200, 'p') + "\r\n";
  for (int i = 0; i < 200'000; ++i) bytes += "|07|14|20pipe\r\n";
  dir.Write("big", bytes);
  const auto info = testing::Run({"--info", "big"});
  EXPECT_NE(info.out.find("\tpcboard\t"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" in its first 16 MiB\t"), std::string::npos) << info.out;
  const auto cat = testing::Run({"--cat", "big"});
  ASSERT_EQ(cat.status, 0) << cat.err;
  EXPECT_NE(cat.out.rfind("|07|14|20pipe"), std::string::npos);
}

// A file in iCE colours (its record's flag, or its own ESC[?33h) draws bit 7 as a bright
// background in --cat, unless --blink says otherwise; without the record's hints it blinks.
TEST(BatchDialects, IceColoursDrawBrightBackgrounds) {
  TempDir dir;
  std::string record = testing::SauceTail();  // ANSi, iCE
  const std::size_t at = record.size() - kSauceRecordSize;
  record[at + 94] = record[at + 95] = 1;
  record[at + 105] = 1;
  dir.Write("flag.ans", "\x1b[5;44mx\x1b[0m\r\n" + record);
  dir.Write("own.ans", "\x1b[?33h\x1b[5;44mx\x1b[0m\r\n");
  const std::string bright = "\x1b[0;37;104mx", blinking = "\x1b[0;37;44;5mx";
  for (const char* file : {"flag.ans", "own.ans"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(testing::Run({"--cat", file}).out.substr(0, bright.size()), bright);
    EXPECT_EQ(testing::Run({"--cat", "--blink=terminal", file}).out.substr(0, blinking.size()), blinking);
  }
  EXPECT_EQ(testing::Run({"--cat", "--no-sauce-hints", "flag.ans"}).out.substr(0, blinking.size()), blinking);
  // A run of files: each in its own colours.
  dir.Write("plain.ans", "\x1b[5;44mx\x1b[0m\r\n");
  const std::string both = testing::Run({"--cat", "flag.ans", "plain.ans"}).out;
  EXPECT_EQ(both.find(bright), 0u);
  EXPECT_NE(both.find(blinking), std::string::npos) << both;
}

// Cursor moves far down, or past the canvas's limit, are refused with the limit named, in
// bounded memory, whatever the number in the file.
TEST(BatchDialects, ACanvasPastItsLimitIsRefused) {
  TempDir dir;
  dir.Write("far.ans", "\x1b[999999999;1Hx");
  dir.Write("near.ans", "\x1b[999999;1Hx");
  const auto far = testing::Run({"--cat", "far.ans"});
  EXPECT_EQ(far.status, 1);
  EXPECT_EQ(far.err, "tavix: far.ans: " + std::string(Canvas::kTooManyRows) + "\n");
  const auto near = testing::Run({"--info", "near.ans"});
  EXPECT_EQ(near.status, 0) << near.err;
}

}  // namespace
}  // namespace tavix
