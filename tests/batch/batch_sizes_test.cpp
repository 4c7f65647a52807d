// --scale, --thumbnail and --pages of --png, through a whole run.
#include <gtest/gtest.h>

#include "batch/batch_test_support.h"
#include "picture/test_fonts.h"
#include "support/case_name.h"
#include "support/picture_compare.h"

namespace tavix {
namespace {

using testing::TempDir;

std::string WriteTestFont(const TempDir& dir) {
  dir.Write("test.psf", testing::MakeTestFont(testing::TestFontShape()));
  return (dir.Path() / "test.psf").string();
}

testing::RgbImage Decoded(const std::string& path) {
  testing::RgbImage image;
  std::string error;
  EXPECT_TRUE(testing::ReadPngImage(path, image, error)) << error;
  return image;
}

// `lines` lines, each in colours of its own and saying its number, so that a line out of
// place shows.
std::string NumberedLines(int lines) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string doc;
  for (int i = 0; i < lines; ++i)
    doc += std::string("@X") + kHex[i % 8] + kHex[15 - i % 13] + "line " + std::to_string(i + 1) + "\r\n";
  return doc;
}

struct SizeCase {
  const char* name;
  std::vector<std::string> size;   // --scale or --thumbnail
  std::vector<std::string> shape;  // for both pictures
  int scale;                       // 0 for a thumbnail
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class BatchScaledPictures : public ::testing::TestWithParam<SizeCase> {};

// Against the picture without the option: blocks, or averages; after 9-pixel letters and a
// legacy aspect, which both shape the picture that is scaled.
TEST_P(BatchScaledPictures, FollowThePictureAtItsOwnSize) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("doc", NumberedLines(40) + std::string(300, '\xDB') + "\r\n");
  std::vector<std::string> whole = {"--png", "--font", font, "doc", "-o", "whole.png"};
  whole.insert(whole.end(), GetParam().shape.begin(), GetParam().shape.end());
  std::vector<std::string> sized = whole;
  sized[5] = "sized.png";
  sized.insert(sized.end(), GetParam().size.begin(), GetParam().size.end());
  for (const auto& args : {whole, sized}) {
    const auto run = testing::Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const testing::RgbImage a = Decoded("whole.png"), b = Decoded("sized.png");
  if (GetParam().scale > 0)
    EXPECT_EQ(testing::ScaledDifferences(a, b, static_cast<std::uint32_t>(GetParam().scale)), "");
  else
    EXPECT_EQ(testing::ThumbnailDifferences(a, b), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchScaledPictures,
    ::testing::Values(
        SizeCase{"Scale2", {"--scale=2"}, {}, 2}, SizeCase{"Scale8", {"--scale", "8"}, {}, 8},
        SizeCase{"Scale3NineLegacy", {"--scale=3"}, {"--letter-spacing=9", "--aspect=legacy"}, 3},
        SizeCase{"Thumbnail232", {"--thumbnail=232"}, {}, 0},
        SizeCase{"Thumbnail150NineLegacy", {"--thumbnail", "150"}, {"--letter-spacing=9", "--aspect=legacy"}, 0}),
    testing::CaseName());

// A picture taller than most readers take is refused, saying so, unless --pages splits it.
TEST(BatchPages, ATallPictureIsRefusedWithoutPages) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("doc", NumberedLines(2100));
  const auto run = testing::Run({"--png", "--font", font, "doc", "-o", "art.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tavix: doc: the picture would be 33,600 pixels high, more than the 32,767 that most readers take; "
            "nothing written (--pages writes it as pages art-1.png, art-2.png, ...)\n");
  EXPECT_FALSE(std::filesystem::exists("art.png"));
  EXPECT_FALSE(std::filesystem::exists("art-1.png"));
  const auto piped = testing::Run({"--png", "--font", font, "doc", "-o", "-"});
  EXPECT_NE(piped.err.find("(-o OUT --pages writes it as pages OUT-1.png, OUT-2.png, ...)"), std::string::npos)
      << piped.err;
  EXPECT_EQ(piped.out, "");
}

struct PagesCase {
  const char* name;
  std::vector<std::string> options;
  int lines;
  std::vector<int> linesOfPages;  // as many as fit in 32,767 rows of pixels, the rest after
  testing::PixelLayout layout;
  int scale;
  friend void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }
};

class BatchPagesOf : public ::testing::TestWithParam<PagesCase> {};

// Each page is the picture of its lines, split between lines of cells: every pixel of every
// cell where its lines fall, and none of any other line.
TEST_P(BatchPagesOf, SplitBetweenRowsOfCells) {
  const PagesCase& c = GetParam();
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("doc", NumberedLines(c.lines));
  const auto cat = testing::Run({"--cat", "doc"});
  const testing::SeenRows cells = testing::CellsOfCat(cat.out);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(c.lines));
  std::vector<std::string> args = {"--png", "--font", font, "doc", "-o", "art.png", "--pages"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto run = testing::Run(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(std::filesystem::exists("art.png"));
  std::size_t first = 0;
  for (std::size_t page = 0; page < c.linesOfPages.size(); ++page) {
    const std::string name = "art-" + std::to_string(page + 1) + ".png";
    SCOPED_TRACE(name);
    const testing::SeenRows rows(cells.begin() + static_cast<std::ptrdiff_t>(first),
                                 cells.begin() + static_cast<std::ptrdiff_t>(first) + c.linesOfPages[page]);
    if (c.scale == 1) {
      EXPECT_EQ(testing::PngDifferences(name, rows, 8, 16, testing::TestGlyphPixel, 80, c.layout), "");
    } else {
      // Scaled: against the page's own lines pictured unscaled.
      std::string lines;
      const std::string all = NumberedLines(c.lines);
      std::size_t at = 0;
      for (std::size_t i = 0; i < first; ++i) at = all.find("\r\n", at) + 2;
      std::size_t end = at;
      for (int i = 0; i < c.linesOfPages[page]; ++i) end = all.find("\r\n", end) + 2;
      dir.Write("slice", all.substr(at, end - at));
      ASSERT_EQ(testing::Run({"--png", "--font", font, "slice", "-o", "slice.png", "--force"}).status, 0);
      EXPECT_EQ(testing::ScaledDifferences(Decoded("slice.png"), Decoded(name), static_cast<std::uint32_t>(c.scale)),
                "");
    }
    EXPECT_LE(Decoded(name).height, 32'767u);
    first += static_cast<std::size_t>(c.linesOfPages[page]);
  }
  EXPECT_EQ(first, cells.size());
  EXPECT_FALSE(std::filesystem::exists("art-" + std::to_string(c.linesOfPages.size() + 1) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Table, BatchPagesOf,
                         ::testing::Values(
                             // 2,047 lines of 16 rows are 32,752 rows.
                             PagesCase{"Square", {}, 4200, {2047, 2047, 106}, {}, 1},
                             // 19.2 rows a line: 1,706 lines are 32,755 rows.
                             PagesCase{"Legacy", {"--aspect=legacy"}, 2000, {1706, 294}, {false, 6, 5}, 1},
                             PagesCase{"Scale2", {"--scale=2"}, 1100, {1023, 77}, {}, 2},
                             PagesCase{"ExactlyTwoPages", {}, 4094, {2047, 2047}, {}, 1}),
                         testing::CaseName());

TEST(BatchPages, APictureThatFitsIsOneFileAndDirectoryPagesAreNamedAfterTheInput) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("small", NumberedLines(20));
  dir.Write("TALL.PCB", NumberedLines(2100));
  dir.MakeDir("out");
  const auto run = testing::Run({"--png", "--font", font, "--pages", "small", "TALL.PCB", "-d", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists("out/small.PNG"));
  EXPECT_FALSE(std::filesystem::exists("out/small-1.PNG"));
  EXPECT_TRUE(std::filesystem::exists("out/TALL-1.PNG"));
  EXPECT_TRUE(std::filesystem::exists("out/TALL-2.PNG"));
  EXPECT_FALSE(std::filesystem::exists("out/TALL.PNG"));
}

// Pages packed on threads while the next is drawn (a run of one process, with the cores to
// spare) are the bytes of pages packed one after another (a run whose processes take every
// core, leaving each one thread).
TEST(BatchPages, PagesPackedOnThreadsAreTheBytesOfPagesPackedInTurn) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("doc", NumberedLines(7000));
  std::vector<std::string> pages[2];
  for (const char* jobs : {"1", "256"}) {
    dir.MakeDir(jobs);
    const auto run = testing::Run({"--png", "--font", font, "--pages", "doc", "-d", jobs, "-j", jobs});
    ASSERT_EQ(run.status, 0) << run.err;
    for (int page = 1; page <= 4; ++page)
      pages[jobs[0] == '2'].push_back(testing::Slurp(std::string(jobs) + "/doc-" + std::to_string(page) + ".PNG"));
    EXPECT_FALSE(std::filesystem::exists(std::string(jobs) + "/doc-5.PNG"));
  }
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_NE(pages[0][0], pages[0][1]);
}

// A page that cannot be written fails the picture, naming it, and takes the pages before it
// away: no picture is left in part.
TEST(BatchPages, APageThatCannotBeWrittenLeavesNoPages) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("doc", NumberedLines(4200));
  dir.Write("art-2.png", "someone else's");
  const auto run = testing::Run({"--png", "--font", font, "--pages", "doc", "-o", "art.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavix: art-2.png: File exists\n");
  EXPECT_FALSE(std::filesystem::exists("art-1.png"));
  EXPECT_FALSE(std::filesystem::exists("art-3.png"));
  EXPECT_EQ(testing::Slurp("art-2.png"), "someone else's");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);  // doc, the font, art-2.png
}

}  // namespace
}  // namespace tavix
