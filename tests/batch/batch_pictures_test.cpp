/*
 * Runs the batch modes that make pictures, PNG and HTML, and holds their results to the cells
 * --cat draws of the same file. The --cat output is read into rows of cells first; the PNG is then
 * compared with them pixel by pixel and the page through a browser. Generated documents and corpus
 * files go through this one comparison. The remaining tests cover output names, replacement,
 * standard input, failing reads and interruption, where a failed run must name the cause and leave
 * no output. File names are relative to the TempDir, so each test makes that first.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "batch/batch_io.h"
#include "batch/batch_test_support.h"
#include "dos/faulty_dos.h"
#include "picture/console_font.h"
#include "picture/test_fonts.h"
#include "support/bounded_wait.h"
#include "support/case_name.h"
#include "support/corpus.h"
#include "support/picture_reading.h"
#include "support/signal_cases.h"

namespace tavix {
namespace {

using testing::SeenRows;
using testing::Slurp;
using testing::TempDir;

const char* BlinkOption(BlinkMode blink) {
  // A mode other than ice or soft comes out as terminal. The result is a string literal, so it
  // stays valid for as long as the program runs.
  return blink == BlinkMode::kIce ? "--blink=ice" : blink == BlinkMode::kSoft ? "--blink=soft" : "--blink=terminal";
}

// The cells --cat draws of `file`, blinking cells marked as such: --blink=soft draws them
// only in their visible phase, where a page still blinks them.
SeenRows CatCells(const std::string& file, BlinkMode blink, bool mono = false) {
  // Just soft is swapped for terminal. Ice has to be passed on, because there the blink bit
  // selects a bright background and so changes the colours expected of the picture.
  std::vector<std::string> args = {"--cat", BlinkOption(blink == BlinkMode::kSoft ? BlinkMode::kTerminal : blink),
                                   file};
  if (mono) args.push_back("-m");
  const testing::BatchRun run = testing::Run(args);
  // A fatal ASSERT cannot be used in a function that returns a value, so a failed --cat run is
  // recorded here and the cells of whatever it wrote are still returned.
  EXPECT_EQ(run.status, 0) << run.err;
  return testing::CellsOfCat(run.out);
}

// The made-up font of distinct glyphs, in `dir`.
std::string WriteTestFont(const TempDir& dir) {
  dir.Write("test.psf", testing::MakeTestFont(testing::TestFontShape()));
  return (dir.Path() / "test.psf").string();
}

// --png and --html of `file` show exactly the cells --cat draws of it: every pixel of every
// cell in the PNG, every character and its computed colours in a real browser.
void ExpectPicturesShowWhatCatDraws(const TempDir& dir, const std::string& file, BlinkMode blink, bool mono = false) {
  // Names the file in each failure below. The function returns nothing, so its fatal checks leave
  // just this helper and the calling test carries on.
  SCOPED_TRACE(file);
  const SeenRows cells = CatCells(file, blink, mono);
  // --force is needed because a test may call this twice in one folder, as the corpus test does
  // for BLINK.PCB, and p.png is then already there.
  std::vector<std::string> png = {"--png", "--font", WriteTestFont(dir), BlinkOption(blink), file,
                                  "-o",    "p.png",  "--force"};
  std::vector<std::string> html = {"--html", BlinkOption(blink), file, "-o", "p.htm", "--force"};
  if (mono) png.push_back("-m"), html.push_back("-m");
  testing::BatchRun run = testing::Run(png);
  ASSERT_EQ(run.status, 0) << run.err;
  // Cells are 8 pixels wide and 16 high. TestGlyphPixel gives the expected pixels of the made-up
  // font, the same one the run was told to use.
  EXPECT_EQ(testing::PngDifferences("p.png", cells, 8, 16, testing::TestGlyphPixel), "");
  run = testing::Run(html);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string layout, why;
  const std::optional<SeenRows> seen = testing::ReadPageInBrowser("p.htm", dir.Path(), layout, why);
  // An unread page is excused when there is no browser; with one present the next check fails and
  // gives the reason. The PNG has been compared by now, so a skip loses the HTML half alone.
  if (!seen && !testing::BrowserMissing().empty()) GTEST_SKIP() << "the pages unread: " << why;
  ASSERT_TRUE(seen) << why;
  EXPECT_EQ(layout, "");
  // The row count, and below it each row's length, must agree before cells are compared, because
  // the same indexes are used on both sides.
  ASSERT_EQ(seen->size(), cells.size());
  for (std::size_t r = 0; r < cells.size(); ++r) {
    ASSERT_EQ((*seen)[r].size(), cells[r].size()) << "line " << r + 1;
    // The first wrong cell ends the comparison, which keeps one shifted line from producing a
    // message for each cell after it.
    for (std::size_t c = 0; c < cells[r].size(); ++c)
      ASSERT_EQ((*seen)[r][c], cells[r][c])
          << "line " << r + 1 << " column " << c + 1 << ": " << testing::Describe((*seen)[r][c]) << ", not "
          << testing::Describe(cells[r][c]);
  }
}

// One digit, for values from 0 to 15 only; a larger one would index past the digits. Callers keep
// to this with loop bounds or a remainder.
std::string Hex(int v) { return std::string(1, "0123456789ABCDEF"[v]); }

// Generated documents: each reaches what the corpus may not.
struct Generated {
  // Becomes part of a test's name, so it must be letters and digits.
  const char* name;
  std::string bytes;
};

std::vector<Generated> MakeGeneratedDocuments() {
  // One line for each background and one pair of cells for each foreground on it, 16 times 16
  // attributes. Background 1 with foreground 14 adds "@X1E#E", so a cell that goes wrong shows its
  // own foreground digit.
  std::string attributes;
  for (int bg = 0; bg < 16; ++bg) {
    for (int fg = 0; fg < 16; ++fg) attributes += "@X" + Hex(bg) + Hex(fg) + "#" + Hex(fg);
    attributes += "\r\n";
  }
  std::string glyphs;
  // Four lines of 64 codes, the colour changing from @X0F to @X3F by line. Carriage return is left
  // out, as it is half of the line end used here, so the first line carries 63 codes.
  for (int code = 0; code < 256; ++code) {
    if (code % 64 == 0) glyphs += "@X" + Hex(code / 64) + "F";
    if (code != '\r') glyphs += static_cast<char>(code);
    if (code % 64 == 63) glyphs += "\r\n";
  }
  // Line lengths lie on both sides of 80 columns: 79, 80, 190 with a colour change after 150, 120
  // with the change at 60 so that the second colour crosses the edge, and 3000. The last lines end
  // in colour codes cut short, with no digit and with one.
  const std::string longLines =
      std::string(79, 'a') + "\r\n" + std::string(80, 'b') + "\r\n@X1E" + std::string(150, 'c') + "@X4F" +
      std::string(40, 'd') + "@X2A\r\nafter the codes past the edge\r\n" + std::string(60, 'e') + "@X3B" +
      std::string(60, 'f') + "\r\n" + std::string(3000, 'g') + "\r\nText@X\r\nblack on black\r\nText@X4\r\nnext\r\n";
  // Mixes macros with text that merely looks like a code: a doubled at sign, a small x, digits
  // that are not hexadecimal, and an at sign inside a word.
  const std::string macros =
      "@X1F@SYSDATE@ @SYSTIME@ @LASTDATEON@\r\n@CLS@cleared?@POFF@ @PON@ @QOFF@\r\n"
      "@HOMEPHONE@ / @DATAPHONE@ @USER@ @EXPDAYS:2@\r\n@X8E@MORE@ blink @X07 @@X1F @x1f @X1f @XZZ@X4E!\r\n"
      "me@example.com @X\r\n";
  // The order matters: EveryAttribute must stay first, since the soft, ice and mono cases pick it
  // by index 0.
  return {{"EveryAttribute", attributes},
          {"EveryGlyph", glyphs},
          {"LongLines", longLines},
          {"Macros", macros},
          {"EmptyLines", "\r\n\r\nx\r\n\r\n@X1F\r\n\r\n"},
          {"NoLineEnd", "only one line, no CR"},
          {"EndOfFileMark", "a line\r\n\x1a"},
          {"LfOnly", "lines\nended\nby LF"}};
}

const std::vector<Generated>& GeneratedDocuments() {
  // Built on the first call and kept. The test cases are made while tests are being registered, so
  // a function's static is used, which is ready whenever it is asked for, and the reference stays
  // valid.
  static const std::vector<Generated> documents = MakeGeneratedDocuments();
  return documents;
}

struct GeneratedCase {
  // An index into GeneratedDocuments(), which keeps a case small to copy; the document's text is
  // looked up when needed.
  std::size_t document;
  BlinkMode blink;
  // gtest finds this by the argument's type and uses it to show the parameter, instead of dumping
  // the bytes of the struct.
  friend void PrintTo(const GeneratedCase& c, std::ostream* os) {
    *os << GeneratedDocuments()[c.document].name << " " << BlinkOption(c.blink);
  }
};

class PicturesOfGenerated : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(PicturesOfGenerated, ShowWhatCatDraws) {
  TempDir dir;
  const Generated& doc = GeneratedDocuments()[GetParam().document];
  dir.Write("doc", doc.bytes);
  ExpectPicturesShowWhatCatDraws(dir, "doc", GetParam().blink);
}

std::vector<GeneratedCase> GeneratedCases() {
  std::vector<GeneratedCase> cases;
  // Each document runs once with terminal blink. The attribute table alone is repeated for soft
  // and ice, because it holds the whole range of blinking backgrounds; eight documents give ten
  // cases.
  for (std::size_t i = 0; i < GeneratedDocuments().size(); ++i) cases.push_back({i, BlinkMode::kTerminal});
  cases.push_back({0, BlinkMode::kSoft});
  cases.push_back({0, BlinkMode::kIce});
  return cases;
}

// The suffix keeps names unique, which gtest demands: document 0 appears as EveryAttribute,
// EveryAttributeSoft and EveryAttributeIce.
INSTANTIATE_TEST_SUITE_P(Documents, PicturesOfGenerated, ::testing::ValuesIn(GeneratedCases()), [](const auto& info) {
  const BlinkMode b = info.param.blink;
  return std::string(GeneratedDocuments()[info.param.document].name) + (b == BlinkMode::kIce    ? "Ice"
                                                                        : b == BlinkMode::kSoft ? "Soft"
                                                                                                : "");
});

// This plain test can share the suite's name because the parameterized one is registered under
// "Documents/".
TEST(PicturesOfGenerated, InMono) {
  TempDir dir;
  dir.Write("doc", GeneratedDocuments()[0].bytes);
  ExpectPicturesShowWhatCatDraws(dir, "doc", BlinkMode::kTerminal, true);
}

// The corpus's files, one test each so they run side by side; one that skips without it.
std::vector<std::string> CorpusNames() {
  std::vector<std::string> names;
  // With an error code a missing folder yields an empty listing. Without it the iterator would
  // throw while tests are still being registered, before any of them could run.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(TAVIX_CORPUS_DIR, ec))
    if (entry.path().filename() != "README.md") names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so sorting keeps the order of the tests the same from
  // run to run.
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");
  return names;
}

class PicturesOfTheCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(PicturesOfTheCorpus, ShowWhatCatDraws) {
  if (!testing::HaveCorpus()) GTEST_SKIP() << "no shared corpus at " << TAVIX_CORPUS_DIR;
  TempDir dir;
  // A copy in the test's folder, which the run's DOS layer is rooted at.
  const std::string file = GetParam();
  dir.Write(file, Slurp(std::filesystem::path(TAVIX_CORPUS_DIR) / file));
  ExpectPicturesShowWhatCatDraws(dir, file, BlinkMode::kTerminal);
  // This file is compared a second time, with blinking turned into bright backgrounds.
  if (GetParam() == "BLINK.PCB") ExpectPicturesShowWhatCatDraws(dir, file, BlinkMode::kIce);
}

INSTANTIATE_TEST_SUITE_P(Files, PicturesOfTheCorpus, ::testing::ValuesIn(CorpusNames()), [](const auto& info) {
  std::string name = info.param.empty() ? "NoCorpus" : info.param;
  // gtest accepts letters, digits and underscores, so BLINK.PCB becomes BLINK_PCB. Two files whose
  // names differ in punctuation alone would collide. The cast matters because isalnum is undefined
  // for negative values, which a plain char can hold.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// In Debian's GNU Unifont: each cell's pixels are its foreground or its background, a space
// all background and a full block all foreground.
TEST(PicturesInTheDefaultFont, OfTheCorpus) {
  if (!testing::HaveCorpus()) GTEST_SKIP() << "no shared corpus at " << TAVIX_CORPUS_DIR;
  std::string error;
  const std::optional<ConsoleFont> font = FindDefaultFont(DefaultFontPlaces(), error);
  if (!font) GTEST_SKIP() << error << " (scripts/setup-deps installs unifont)";
  TempDir dir;
  for (const char* name : {"BS-ALOVE.PCB", "BLT9", "DLDIR42"}) {
    const std::string file = name;
    dir.Write(file, Slurp(std::filesystem::path(TAVIX_CORPUS_DIR) / file));
    const testing::BatchRun run = testing::Run({"--png", file, "-o", "u.png", "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::PngDifferences("u.png", CatCells(file, BlinkMode::kTerminal), 8, 16,
                                      [&](std::uint8_t code, int x, int y) {
                                        // Space and full block are answered before the font is
                                        // asked, so they must fill the whole cell whatever the
                                        // font's own glyphs hold.
                                        if (code == ' ') return false;
                                        if (code == 219) return true;
                                        return font->Pixel(code, x, y);
                                      }),
              "")
        << name;
  }
}

// Outputs, names, inputs and failures, as the other batch modes have them.
class BatchPictures : public ::testing::Test {
 protected:
  // Must stay before `font`: members are initialized in the order of declaration, and the font is
  // written into this folder.
  TempDir dir;
  std::string font = WriteTestFont(dir);
};

TEST_F(BatchPictures, DirectoryOutputsAreNamedAfterTheirInputs) {
  dir.Write("art.pcb", "@X1Fart\r\n");
  dir.Write("menu", "menu\r\n");
  dir.MakeDir("out");
  auto run = testing::Run({"--png", "--font", font, "art.pcb", "menu", "-d", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = testing::Run({"--html", "art.pcb", "menu", "-d", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("out")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"art.HTM", "art.PNG", "menu.HTM", "menu.PNG"}));
  // Folders are dropped and just the last extension is replaced, so "c.d.pcb" keeps its "c.d". A
  // name without an extension gains one.
  EXPECT_EQ(OutputNameFor("a/b/c.d.pcb", BatchOptions::kPng), "c.d.PNG");
  EXPECT_EQ(OutputNameFor("x", BatchOptions::kHtml), "x.HTM");
  EXPECT_NE(Slurp("out/art.HTM").find("<title>art.pcb</title>"), std::string::npos);
}

TEST_F(BatchPictures, AnExistingFileIsReplacedOnlyWithForce) {
  dir.Write("a", "new\r\n");
  dir.Write("b", "b\r\n");
  dir.Write("out/a.PNG", "old");
  dir.Write("out/a.HTM", "old");
  // "a" meets an existing output and fails, and "b" must still be written; the exit status is 1
  // even though one file succeeded.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--png", "--font", font, "a", "b", "-d", "out"}, {"--html", "a", "b", "-d", "out"}}) {
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: out/a." + std::string(args[0] == "--png" ? "PNG" : "HTM") +
                           ": File exists\ntavix: 1 written, 1 failed, 0 skipped\n");
  }
  EXPECT_EQ(Slurp("out/a.PNG"), "old");
  EXPECT_EQ(Slurp("out/a.HTM"), "old");
  EXPECT_TRUE(std::filesystem::exists("out/b.PNG"));
  EXPECT_TRUE(std::filesystem::exists("out/b.HTM"));
  EXPECT_EQ(testing::Run({"--png", "--font", font, "a", "-o", "out/a.PNG", "--force"}).status, 0);
  EXPECT_EQ(testing::Run({"--html", "a", "-o", "out/a.HTM", "--force"}).status, 0);
  EXPECT_EQ(testing::PngDifferences("out/a.PNG", CatCells("a", BlinkMode::kTerminal), 8, 16, testing::TestGlyphPixel),
            "");
  EXPECT_NE(Slurp("out/a.HTM").find("<pre>\nnew\n</pre>"), std::string::npos);
}

TEST_F(BatchPictures, WithoutAnOutputTheyGoToStandardOutput) {
  dir.Write("a", "@X4Ehi\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--png", "--font", font, "a"}, {"--png", "--font", font, "a", "-o", "-"}}) {
    const auto run = testing::Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The comparison reads a file by name, so the bytes caught from standard output are saved
    // first.
    dir.Write("stdout.png", run.out);
    EXPECT_EQ(
        testing::PngDifferences("stdout.png", CatCells("a", BlinkMode::kTerminal), 8, 16, testing::TestGlyphPixel), "");
  }
  EXPECT_NE(testing::Run({"--html", "a", "-o", "-"}).out.find("<span class=\"f14 b4\">hi</span>"), std::string::npos);
  // A dash taken for an ordinary name would have left a file called "-" here.
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// Standard input: a pipe is kept in an unnamed spool file for the PNG's second read, and
// nothing of it is left; a file given as standard input is read twice in place.
TEST_F(BatchPictures, StandardInputIsTheFileDash) {
  // The long line makes the document larger than the 64 KiB a Linux pipe holds by default, so it
  // cannot be written in full before the run starts reading.
  const std::string doc = "@X1Efrom a pipe\r\n" + std::string(100'000, 'x') + "\r\nend\r\n";
  dir.Write("doc", doc);
  dir.MakeDir("spool");
  const SeenRows cells = CatCells("doc", BlinkMode::kTerminal);
  for (const char* mode : {"--png", "--html"}) {
    // A new feeder for each mode, since a pipe's contents can be read just once.
    const testing::PipeFeeder feeder(doc);
    std::vector<std::string> args = {mode, "-", "-o", std::string("piped") + mode};
    if (std::string(mode) == "--png") args.insert(args.begin() + 1, {"--font", font});
    PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
    const auto run = testing::RunWith(dos, args, false, -1, [&](BatchStreams& s) {
      s.in = feeder.ReadEnd();
      s.spoolDir = (dir.Path() / "spool").string();
    });
    EXPECT_EQ(run.status, 0) << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty("spool"));
  EXPECT_EQ(testing::PngDifferences("piped--png", cells, 8, 16, testing::TestGlyphPixel), "");
  EXPECT_NE(Slurp("piped--html").find("<title>standard input</title>"), std::string::npos);
  EXPECT_NE(Slurp("piped--html").find("from a pipe"), std::string::npos);

  const int fd = ::open("doc", O_RDONLY);
  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  const auto run =
      testing::RunWith(dos, {"--png", "--font", font, "-", "-o", "file.png"}, false, -1, [&](BatchStreams& s) {
        s.in = fd;
        // A folder that does not exist shows that a seekable input needs no spool file: the run
        // would fail if it tried to make one.
        s.spoolDir = "/nonexistent";
      });
  ::close(fd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::PngDifferences("file.png", cells, 8, 16, testing::TestGlyphPixel), "");

  // A pipe with nowhere to be kept: the folder is named, not standard input.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::thread writer([&] {
    // The run gives up without draining the pipe, so the writer meets a closed reading end.
    // SIGPIPE would then end the whole test program; ignored, it leaves just a failed write.
    const testing::IgnoredSigpipe ignored;
    batch::WriteAll(pipeFds[1], doc);
    ::close(pipeFds[1]);
  });
  const auto lost =
      testing::RunWith(dos, {"--png", "--font", font, "-", "-o", "lost.png"}, false, -1, [&](BatchStreams& s) {
        s.in = pipeFds[0];
        s.spoolDir = "no-such-folder";
      });
  ::close(pipeFds[0]);
  // Has to follow the closing of the reading end. The document does not fit into the pipe, so
  // until then the writer could be blocked and the join would never return.
  writer.join();
  EXPECT_EQ(lost.status, 1);
  EXPECT_EQ(lost.err, "tavix: no-such-folder: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists("lost.png"));
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // "FONT" stands for the test font
  const char* err;
  std::vector<std::string> made;  // what is in out/ afterwards
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class BatchPictureFailures : public ::testing::TestWithParam<FailureCase> {};

// One line for each failing file, the others still done, and nothing left of a failed
// output.
TEST_P(BatchPictureFailures, SayWhatFailedAndLeaveNothing) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("empty", "");
  dir.Write("good", "good\r\n");
  dir.Write("junk.psf", "junk");
  dir.MakeDir("out");
  std::vector<std::string> args;
  // The font's path is known only once the temporary folder exists, so the table holds a word that
  // is replaced here.
  for (const std::string& a : GetParam().args) args.push_back(a == "FONT" ? font : a);
  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  const auto run =
      testing::RunWith(dos, args, false, -1, [](BatchStreams& s) { s.fontPlaces = {"/nonexistent/unifont.hex"}; });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, GetParam().err);
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator("out")) made.push_back(entry.path().filename());
  // Compared without sorting, which holds while a case leaves one file at most in out/.
  EXPECT_EQ(made, GetParam().made);
}

// Two kinds of failure: a bad input costs that file alone and ends with a count, while a missing
// or unreadable font stops the run before the first picture, with one line and no count.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchPictureFailures,
    ::testing::Values(FailureCase{"EmptyPng",
                                  {"--png", "--font", "FONT", "empty", "good", "-d", "out"},
                                  "tavix: empty: Empty file: a picture needs one line at least\n"
                                  "tavix: 1 written, 1 failed, 0 skipped\n",
                                  {"good.PNG"}},
                      FailureCase{"MissingInput",
                                  {"--html", "none", "good", "-d", "out"},
                                  "tavix: none: No such file or directory\ntavix: 1 written, 1 failed, 0 skipped\n",
                                  {"good.HTM"}},
                      FailureCase{
                          "NoDefaultFont",
                          {"--png", "good", "-d", "out"},
                          "tavix: no font found for the picture: install Debian's unifont, or give --font FILE.psf\n",
                          {}},
                      FailureCase{"BadFont",
                                  {"--png", "--font", "junk.psf", "good", "-d", "out"},
                                  "tavix: font junk.psf: Not a PSF1, PSF2 or Unifont .hex font\n",
                                  {}}),
    testing::CaseName());

// Unlike a PNG, which needs one line at least, a page may be empty and the run succeeds.
TEST(BatchPictureRuns, AnEmptyFileIsAnEmptyPage) {
  TempDir dir;
  dir.Write("empty", "");
  const auto run = testing::Run({"--html", "empty"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("<pre>\n</pre>"), std::string::npos);
}

// A Dos whose file is written anew, with its lines cut in other places, each time it is read
// again from its start, as a file another program rewrites would be.
class RewrittenDos : public FaultyDos {
 public:
  using FaultyDos::FaultyDos;
  int Seek(std::uint16_t handle, int method, std::int64_t offset, std::uint64_t& position) override {
    // Method 0 with offset 0 is a move to the start. The count is raised before it is tested, so
    // the first rewind writes "l" and "x" on two lines and the second writes "line" on one. Both
    // texts are six bytes long, so the file's size gives nothing away. The temporary stream closes
    // at the end of the statement, before the seek below.
    if (method == 0 && offset == 0)
      std::ofstream("doc", std::ios::binary) << (++reads_ % 2 ? "l\r\nx\r\n" : "line\r\n");
    return FaultyDos::Seek(handle, method, offset, position);
  }

 private:
  int reads_ = 0;
};

TEST(BatchPictureRuns, AFileThatChangesBetweenItsReadsFails) {
  TempDir dir;
  dir.Write("doc", "line\r\n");
  const std::string font = WriteTestFont(dir);
  PosixDos posix = testing::DosHere(PosixDos::Paths::kLinux);
  RewrittenDos dos(posix);
  const auto run = testing::RunWith(dos, {"--png", "--font", font, "doc", "-o", "doc.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavix: doc: File changed while it was read\n");
  EXPECT_FALSE(std::filesystem::exists("doc.png"));
}

TEST(BatchPictureRuns, AFailedReadLeavesNoOutput) {
  TempDir dir;
  dir.Write("doc", std::string(200'000, 'x'));
  const std::string font = WriteTestFont(dir);
  for (const char* mode : {"--png", "--html"}) {
    // Made anew for each mode, so that the count of reads begins again and the third one fails in
    // both.
    PosixDos posix = testing::DosHere(PosixDos::Paths::kLinux);
    FaultyDos dos(posix);
    dos.FailNth(DosOp::Read, 3, doserr::kAccessDenied, criterr::kReadFault);
    std::vector<std::string> args = {mode, "doc", "-o", "out"};
    if (std::string(mode) == "--png") args.insert(args.begin() + 1, {"--font", font});
    const auto run = testing::RunWith(dos, args);
    EXPECT_EQ(run.status, 1) << mode;
    // The message must name the input, not the output; the reason after it is left open.
    EXPECT_NE(run.err.find("tavix: doc: "), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("out")) << mode;
  }
}

TEST(BatchPictureRuns, ProgressShowsOnATerminal) {
  TempDir dir;
  dir.Write("a", "a\r\n");
  dir.Write("b", "b\r\n");
  dir.MakeDir("out");
  const auto run = testing::Run({"--html", "a", "b", "-d", "out"}, true);
  EXPECT_EQ(run.status, 0);
  // The number counts files finished before the one named: with "a" done and "b" at work it reads
  // 1 of 2.
  EXPECT_NE(run.err.find("[1/2] b"), std::string::npos) << run.err;
}

// Killed while it writes, a run leaves no part of its picture behind and dies by the signal.
TEST(BatchPictureRuns, AnInterruptedRunLeavesNothingBehind) {
  TempDir dir;
  std::string doc;
  for (int i = 0; i < 40'000; ++i) doc += "@X1Fline " + std::to_string(i) + "\r\n";
  dir.Write("work/doc", doc);
  // For the PNG, as many lines as one picture takes, each cell in colours of its own, so that
  // the picture is large and leaves in many blocks.
  std::string colourful;
  for (int i = 0; i < 2000; ++i) {
    for (int c = 0; c < 79; ++c)
      colourful +=
          "@X" + Hex((i * 7 + c * 13) % 16) + Hex((i + c * 5) % 16) + static_cast<char>(33 + (i * 31 + c * 17) % 94);
    colourful += "\r\n";
  }
  dir.Write("work/colourful", colourful);
  // Written outside work/, which must hold nothing but the two documents for the count at the end.
  const std::string font = WriteTestFont(dir);
  for (const char* mode : {"--png", "--html"}) {
    const pid_t child = testing::ForkTied();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Comes before the cleanup object, so that its signal handling is set up on a fresh state,
      // and the object must live until the run ends. The child leaves through _exit, so it never
      // goes on to run the parent's remaining tests.
      testing::FreshSignalState(SIGTERM);
      batch::InterruptCleanup cleanup;
      PosixDos posix = testing::DosHere(PosixDos::Paths::kLinux);
      // Slow reads of small pieces, so the run is still writing when the signal comes.
      class SlowDos : public FaultyDos {
       public:
        using FaultyDos::FaultyDos;
        int Read(std::uint16_t h, void* b, std::uint32_t count, std::uint32_t& got) override {
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          // Pieces of at most 2048 bytes with 300 microseconds before each: work/doc is about
          // 629,000 bytes, some 307 reads, so reading it once takes at least 90 milliseconds.
          return FaultyDos::Read(h, b, std::min<std::uint32_t>(count, 2048), got);
        }
      } dos(posix);
      BatchStreams streams;
      streams.out = streams.err = ::open("log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      std::vector<std::string> args = {mode, "work/doc", "-o", "work/picture"};
      if (std::string(mode) == "--png") args = {mode, "--font", font, "work/colourful", "-o", "work/picture"};
      RunBatch(ParseBatchOptions(args), dos, streams);
      ::_exit(0);
    }
    testing::ChildReaper reaper{child};
    // The picture grows under a name of its own until it is complete.
    ASSERT_TRUE(testing::WaitUntil(
        "a file beside work/doc to grow",
        [] {
          std::error_code ec;
          for (const auto& entry : std::filesystem::directory_iterator("work", ec))
            if (entry.path().filename() != "doc" && entry.path().filename() != "colourful" && entry.file_size(ec) > 0)
              return true;
          return false;
        },
        [] { return testing::Listing("work") + "; log: " + Slurp("log"); }))
        << mode;
    // Sent only after a file with something in it has been seen, so there is a partial picture to
    // clear away.
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(testing::WaitChild(child, status));
    // The child has been collected and its number may be given to another process, so the reaper
    // must no longer act on it.
    reaper.pid = 0;
    // An ordinary exit after the cleanup would not pass: the parent has to see that SIGTERM ended
    // the run.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << mode << " status " << status;
    // The empty braces are the end iterator. Two entries are the two input documents, so neither a
    // finished picture nor a partial one is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("work"), {}), 2) << mode;
  }
}

}  // namespace
}  // namespace tavix
