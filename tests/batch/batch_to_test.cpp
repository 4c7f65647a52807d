// --to writes a file's canvas in any dialect Tavix writes: read back, the same canvas cell for
// cell, or the loss said first and nothing written unless --lossy; with its SAUCE record, and
// under the batch modes' names and rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "batch/batch_test_support.h"
#include "dialects/encoder.h"
#include "document/document.h"
#include "support/corpus.h"
#include "support/sauce_fixture.h"
#include "text/sauce_record.h"

namespace tavix {
namespace {

using testing::Slurp;
using testing::TempDir;

constexpr const char* kTargets[] = {"pcboard", "ansi",  "avatar", "wildcat", "telegard",
                                    "pipe",    "ctrla", "bin",    "xbin",    "text"};

struct Read {
  Canvas canvas;
  Dialect dialect = Dialect::kPcboard;
};

// A file's bytes as the view reads them, its SAUCE record too, the macros of a PCBoard file
// as `macros` says: its canvas and its dialect.
Read ReadAs(const std::string& bytes, std::optional<Dialect> from = std::nullopt,
            MacroMode macros = MacroMode::kExpand) {
  std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  Document doc;
  Reading reading{from, MacroDate{2024, 3, 9}, true};
  reading.macros.mode = macros;
  reading.scan = UINT64_MAX;
  EXPECT_EQ(doc.Take(FileBytes{std::move(data), bytes.size()}, reading), 0) << doc.Problem();
  return {doc.CanvasOf() != nullptr ? *doc.CanvasOf() : Canvas(), doc.DialectOf()};
}

// The first cell where two canvases differ, or their sizes; empty where they are the same.
std::string Difference(const Canvas& got, const Canvas& want) {
  if (got.Width() != want.Width() || got.Rows() != want.Rows())
    return std::to_string(got.Width()) + "x" + std::to_string(got.Rows()) + ", not " + std::to_string(want.Width()) +
           "x" + std::to_string(want.Rows());
  for (int r = 0; r < want.Rows(); ++r)
    for (int c = 0; c < want.Width(); ++c)
      if (got.At(r, c) != want.At(r, c)) return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
  bool blinks = false;  // the iCE flag matters only where a cell has bit 7
  for (int r = 0; r < want.Rows() && !blinks; ++r)
    for (const Cell cell : want.Row(r)) blinks = blinks || (cell.attr & 0x80) != 0;
  if (blinks && got.Ice() != want.Ice()) return "the iCE flag";
  if (got.Palette() != want.Palette() || got.Font() != want.Font()) return "the palette or font";
  return "";
}

// Text keeps the characters alone.
Canvas Characters(Canvas canvas) {
  for (int r = 0; r < canvas.Rows(); ++r)
    for (Cell& cell : canvas.Row(r)) cell.attr = 0x07;
  canvas.SetIce(false);
  canvas.SetPalette(std::nullopt);
  canvas.SetFont(std::nullopt);
  return canvas;
}

// Text that each dialect's reader would take for a code, in colours, standing as text.
const std::string kMimic =
    "\x1b[1;33;44m@X1F @USER@ |07 |CL `0E @0F@ \x01"
    "A \x03"
    "5 \x16\x01\x1f"
    "\x1b[0m trail \x1b[31m|16@@X\r\n\x1b[5;42m\x19 x9 @X\x1b[0m\r\n";

// Real files of every dialect, the PCBoard corpus and the mimic through every --to: each
// output reads back as its input's canvas (text: its characters), and is taken for its own
// dialect without --from; or the loss is said, nothing is written, and --lossy writes what
// reads back as the nearest form. A PCBoard file's macros are kept (read back as they stand),
// or shown or removed as --macros says.
TEST(BatchTo, EveryFileReadsBackAsItsCanvasInEveryDialect) {
  TempDir dir;
  std::vector<std::filesystem::path> files = {dir.Write("mimic.ans", kMimic)};
  const std::vector<std::filesystem::path> corpus = testing::CorpusFiles();
  files.insert(files.end(), corpus.begin(), corpus.end());
  // Without the shared corpus the mimic stands alone; said, as a skip would say it.
  if (corpus.empty()) std::cout << "no shared corpus at " << TAVIX_CORPUS_DIR << ": the mimic alone\n";
  int lossy = 0;
  const std::pair<const char*, MacroMode> kMacroModes[] = {{"--macros=keep", MacroMode::kKeep},
                                                           {"--macros=expand", MacroMode::kExpand},
                                                           {"--macros=strip", MacroMode::kStrip}};
  for (const auto& file : files)
    for (const auto& [macros, mode] : kMacroModes) {
      const Read input = ReadAs(Slurp(file), std::nullopt, mode);
      // Only a PCBoard file has macros.
      if (mode != MacroMode::kKeep && (input.dialect != Dialect::kPcboard || !HoldsMacro(Slurp(file)))) continue;
      const Canvas& canvas = input.canvas;
      for (const char* name : kTargets) {
        SCOPED_TRACE(file.string() + " --to " + name + " " + macros);
        const Dialect to = DialectNamed(name)->dialect;
        // A PCBoard file's --ansi and --ascii are its lines converted, held by tests of their own.
        if (input.dialect == Dialect::kPcboard && (to == Dialect::kAnsi || to == Dialect::kText)) continue;
        const Canvas want = to == Dialect::kText ? Characters(canvas) : canvas;
        std::filesystem::remove("out");
        const auto run = testing::Run({"--to", name, macros, "-o", "out", file.string()});
        if (run.status == 0) {
          EXPECT_EQ(run.err.find("nearest"), std::string::npos) << run.err;
          const std::string out = Slurp("out");
          EXPECT_EQ(Difference(ReadAs(out, to, MacroMode::kKeep).canvas, want), "");
          if (to != Dialect::kText) {
            EXPECT_EQ(ReadAs(out).dialect, to);
          }
          continue;
        }
        ++lossy;
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("tavix: " + file.string() + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("; nothing written (--lossy writes the nearest)\n"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists("out"));
        const auto nearest = testing::Run({"--to", name, macros, "--lossy", "-o", "out", file.string()});
        ASSERT_EQ(nearest.status, 0) << nearest.err;
        EXPECT_NE(nearest.err.find("; written as the nearest\n"), std::string::npos) << nearest.err;
        EXPECT_EQ(Difference(ReadAs(Slurp("out"), to, MacroMode::kKeep).canvas, NearestHeld(to, want)), "");
      }
    }
  if (testing::HaveDialectCorpus()) {
    EXPECT_GT(lossy, 0);  // the corpus has iCE art and fonts
  }
}

// -d names an output with the dialect's own extension; "-" is standard output; two inputs
// that would make one output write nothing; what Tavix does not write is refused by name.
TEST(BatchTo, OutputsFollowTheBatchModes) {
  TempDir dir;
  dir.Write("ART.ANS", "\x1b[1;31mRed\x1b[0m\r\n");
  dir.MakeDir("out");
  const struct {
    const char* to;
    const char* name;
  } cases[] = {{"pcboard", "ART.PCB"}, {"ansi", "ART.ANS"}, {"avatar", "ART.AVT"}, {"bin", "ART.BIN"},
               {"xbin", "ART.XB"},     {"text", "ART.ASC"}, {"wildcat", "ART.BBS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const auto run = testing::Run({"--to", c.to, "-d", "out", "ART.ANS"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = Slurp(std::filesystem::path("out") / c.name);
    EXPECT_EQ(testing::Run({"--to", c.to, "-o", "-", "ART.ANS"}).out, written);
    EXPECT_EQ(testing::Run({"--to", c.to, "-d", "out", "ART.ANS"}).status, 1);  // there already
  }
  ASSERT_EQ(testing::Run({"--to", "pcboard", "--keep-ext", "-d", "out", "ART.ANS"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists("out/ART.ANS.PCB"));

  dir.Write("ART.AVT", "\x16\x01\x1fHi\r\n");
  const auto clash = testing::Run({"--to", "pcboard", "-d", "out", "--force", "ART.ANS", "ART.AVT"});
  EXPECT_EQ(clash.status, 1);
  EXPECT_NE(clash.err.find("ART.PCB"), std::string::npos) << clash.err;

  for (const char* bad : {"celerity", "wwiv", "klingon"}) {
    const BatchOptions o = ParseBatchOptions({"--to", bad, "ART.ANS"});
    EXPECT_EQ(o.error.rfind(std::string("cannot write '") + bad + "' (pcboard, ansi, ", 0), 0u) << o.error;
  }
}

// The output's record names its type, width, rows, iCE colours and size, and keeps the input's
// title, author, group, date and comments; --no-sauce leaves it out, unless the output then
// reads back otherwise, which is a loss.
TEST(BatchTo, TheRecordNamesTheOutputAndKeepsTheWork) {
  TempDir dir;
  const std::string text = "\x1b[1;37;44mWide\x1b[0m\r\n";
  dir.Write("art.ans", text + testing::SauceTail(2));
  const struct {
    const char* to;
    int dataType, fileType, tinfo1;
    bool bare;  // read back the same without the record
  } cases[] = {{"ansi", 1, 1, 80, true},
               {"pcboard", 1, 4, 80, true},
               {"avatar", 1, 5, 80, true},
               {"bin", 5, 40, 0, false},  // 80 columns, where BinaryText's own width is 160
               {"xbin", 6, 0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const auto run = testing::Run({"--to", c.to, "-o", "-", "art.ans"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t tail = std::min(run.out.size(), kSauceMostBytes);
    const SauceSpan span = FindSauce(
        {reinterpret_cast<const std::uint8_t*>(run.out.data()) + run.out.size() - tail, tail}, run.out.size());
    ASSERT_TRUE(span.found);
    const std::string sauce = run.out.substr(span.markAt);
    const SauceNumbers n = SauceNumbersOf(sauce);
    EXPECT_EQ(n.dataType, c.dataType);
    EXPECT_EQ(n.fileType, c.fileType);
    if (c.tinfo1 != 0) {
      EXPECT_EQ(n.tinfo1, c.tinfo1);
    }
    EXPECT_EQ(n.fileSize, span.markAt);
    EXPECT_EQ(n.comments, 2);
    const SauceWork work = SauceWorkOf(sauce);
    EXPECT_EQ(work.title, "Title \x1a\r\n");
    EXPECT_EQ(work.author, "Author");
    EXPECT_EQ(work.group, "Group");
    EXPECT_EQ(work.date, "19940317");
    EXPECT_EQ(work.comments.size(), 2u);

    const auto bare = testing::Run({"--to", c.to, "--no-sauce", "-o", "-", "art.ans"});
    EXPECT_EQ(bare.status, c.bare ? 0 : 1) << bare.err;
    EXPECT_EQ(bare.out, c.bare ? run.out.substr(0, span.markAt) : "");
  }

  // Bright backgrounds: the iCE flag, and a record that cannot be left out.
  dir.Write("ice.ans", "\x1b[?33h\x1b[5;44mx\x1b[0m\r\n");
  const auto ice = testing::Run({"--to", "ansi", "-o", "-", "ice.ans"});
  ASSERT_EQ(ice.status, 0) << ice.err;
  EXPECT_EQ(SauceNumbersOf(ice.out.substr(ice.out.rfind("\x1a"))).tflags & 1, 1);
  const auto bare = testing::Run({"--to", "ansi", "--no-sauce", "-o", "out", "ice.ans"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err,
            "tavix: ice.ans: without a SAUCE record its reader takes it without iCE colours; nothing written "
            "(--lossy writes the nearest)\n");
  EXPECT_FALSE(std::filesystem::exists("out"));
  std::string record = testing::SauceTail();  // ANSi, 132 columns
  const std::size_t at = record.size() - kSauceRecordSize;
  record[at + 94] = record[at + 95] = 1;
  record[at + 96] = static_cast<char>(132);
  dir.Write("wide.ans", "\x1b[31m" + std::string(100, 'x') + "\r\n" + record);
  const auto wide = testing::Run({"--to", "ansi", "--no-sauce", "-o", "out", "wide.ans"});
  EXPECT_NE(wide.err.find("takes it as 80 columns wide, not 132"), std::string::npos) << wide.err;
}

// A PCBoard row that reaches column 80 is written, and said once.
TEST(BatchTo, PcboardSaysOnceWhereARowReachesColumn80) {
  TempDir dir;
  const std::string full(80, 'x');
  dir.Write("wide.ans", "short\r\n\x1b[32m" + full + "\r\n" + full + "\r\n");
  const auto run = testing::Run({"--to", "pcboard", "-o", "-", "wide.ans"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "tavix: wide.ans: row 2 reaches column 80, where the view shows its overflow mark\n");
  EXPECT_EQ(Difference(ReadAs(run.out, Dialect::kPcboard).canvas, ReadAs(Slurp("wide.ans")).canvas), "");
  dir.Write("narrow.ans", "\x1b[32m" + std::string(79, 'x') + "\r\n");
  EXPECT_EQ(testing::Run({"--to", "pcboard", "-o", "-", "narrow.ans"}).err, "");
}

// --ansi and --ascii are --to ansi and --to text; text needs no --lossy for the colours it
// leaves out. A PCBoard file's stay its lines converted, the escapes it carries too.
TEST(BatchTo, AnsiAndAsciiAreTheirTargets) {
  TempDir dir;
  dir.Write("art.avt",
            "\x16\x01\x1f"
            "Hi\x16\x01\x0c there\r\n");
  EXPECT_EQ(testing::Run({"--ansi", "-o", "-", "art.avt"}).out,
            testing::Run({"--to", "ansi", "-o", "-", "art.avt"}).out);
  const auto text = testing::Run({"--ascii", "-o", "-", "art.avt"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out, testing::Run({"--to", "text", "-o", "-", "art.avt"}).out);
  EXPECT_EQ(text.out.substr(0, text.out.find('\x1a')), "Hi there\r\n");

  dir.Write("board.pcb", "@X1FHi\x1b[2Cthere\r\n");
  EXPECT_EQ(testing::Run({"--ansi", "-o", "-", "board.pcb"}).out, "\x1b[1;37;44mHi\x1b[2Cthere\r\n");
}

}  // namespace
}  // namespace tavix
