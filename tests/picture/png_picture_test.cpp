#include "picture/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "picture/cell_fixtures.h"
#include "picture/test_fonts.h"
#include "support/case_name.h"
#include "support/picture_compare.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::SeenRows;
using testing::TempDir;
using testing::TestFontShape;

ConsoleFont TestFont(int width, int height) {
  std::string error;
  std::optional<ConsoleFont> font = ParseConsoleFont(testing::MakeTestFont(TestFontShape().Size(width, height)), error);
  EXPECT_TRUE(font) << error;
  return font.value_or(ConsoleFont{});
}

// Writes `rows` as a PNG to `path`; whether every step said it went well.
bool WritePng(const std::filesystem::path& path, const ConsoleFont& font, BlinkMode blink,
              const std::vector<CellRow>& rows, const PngShape& shape = {}, unsigned threads = 1) {
  std::ofstream file(path, std::ios::binary);
  PngPicture png(
      font, blink, rows.size(),
      [&](std::string_view bytes) {
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return true;
      },
      CellRow::kCols, shape, threads);
  bool ok = true;
  for (const CellRow& row : rows) ok = png.Row(row) && ok;
  return png.Finish() && ok;
}

SeenRows Expected(const std::vector<CellRow>& rows, bool ice) {
  SeenRows seen;
  for (const CellRow& row : rows) {
    seen.emplace_back();
    for (int col = 1; col <= CellRow::kCols; ++col)
      seen.back().push_back(testing::SeenAs(row.Char(col), row.Attr(col), ice));
  }
  return seen;
}

struct PngCase {
  const char* name;
  int width, height;
  BlinkMode blink;
  friend void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }
};

class PngPictures : public ::testing::TestWithParam<PngCase> {};

// Every code in its glyph and every attribute in its exact VGA colours, each pixel of each
// cell; the font sets the cell's size.
TEST_P(PngPictures, DrawEveryCellInItsGlyphAndColours) {
  const PngCase c = GetParam();
  TempDir dir;
  const ConsoleFont font = TestFont(c.width, c.height);
  const std::vector<CellRow> rows = testing::EveryCodeAndAttribute();
  ASSERT_TRUE(WritePng("p.png", font, c.blink, rows));
  EXPECT_EQ(testing::PngDifferences("p.png", Expected(rows, c.blink == BlinkMode::kIce), c.width, c.height,
                                    testing::TestGlyphPixel),
            "");
}

INSTANTIATE_TEST_SUITE_P(Table, PngPictures,
                         ::testing::Values(PngCase{"Terminal8x16", 8, 16, BlinkMode::kTerminal},
                                           PngCase{"Soft8x16", 8, 16, BlinkMode::kSoft},
                                           PngCase{"Ice8x16", 8, 16, BlinkMode::kIce},
                                           PngCase{"Terminal9x14", 9, 14, BlinkMode::kTerminal},
                                           PngCase{"Ice12x24", 12, 24, BlinkMode::kIce},
                                           PngCase{"Terminal8x8", 8, 8, BlinkMode::kTerminal}),
                         testing::CaseName());

struct ShapeCase {
  const char* name;
  int width, height;
  bool nine, legacy;
  int screenLines;
  bool ninth;  // what comes of it
  std::uint32_t num, den;
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class PngShapes : public ::testing::TestWithParam<ShapeCase> {};

// Nine-pixel letters for 8-pixel fonts only; a legacy screen's stretch from its 4:3 and the
// cells across it; every pixel of every cell where the picture's rows fall.
TEST_P(PngShapes, DrawTheNinthColumnAndStretchByNearestRows) {
  const ShapeCase c = GetParam();
  const ConsoleFont font = TestFont(c.width, c.height);
  const PngShape shape = ShapeFor(font, c.nine, c.legacy, c.screenLines);
  EXPECT_EQ(shape.ninthColumn, c.ninth);
  EXPECT_EQ(shape.stretchNum, c.num);
  EXPECT_EQ(shape.stretchDen, c.den);
  TempDir dir;
  const std::vector<CellRow> rows = testing::EveryCodeAndAttribute();
  ASSERT_TRUE(WritePng("p.png", font, BlinkMode::kIce, rows, shape));
  EXPECT_EQ(testing::PngDifferences("p.png", Expected(rows, true), c.width, c.height, testing::TestGlyphPixel, 80,
                                    {c.ninth, c.num, c.den}),
            "");
}

INSTANTIATE_TEST_SUITE_P(Table, PngShapes,
                         ::testing::Values(ShapeCase{"Vga", 8, 16, false, false, 0, false, 1, 1},
                                           ShapeCase{"VgaNine", 8, 16, true, false, 0, true, 1, 1},
                                           ShapeCase{"VgaLegacy", 8, 16, false, true, 0, false, 6, 5},
                                           ShapeCase{"VgaNineLegacy", 8, 16, true, true, 0, true, 27, 20},
                                           ShapeCase{"Vga50NineLegacy", 8, 8, true, true, 400, true, 27, 20},
                                           ShapeCase{"EgaLegacy", 8, 14, false, true, 350, false, 48, 35},
                                           // 640x200, as the Amiga's fonts were made for
                                           ShapeCase{"CgaScreenLegacy", 8, 16, false, true, 200, false, 12, 5},
                                           ShapeCase{"NoNinthForNinePixelGlyphs", 9, 14, true, true, 0, false, 54, 35},
                                           ShapeCase{"WideFontLegacy", 12, 24, false, true, 0, false, 6, 5}),
                         testing::CaseName());

TEST(PngPicture, AShrinkingShapeLeavesOutRowsButEndsWhole) {
  TempDir dir;
  const ConsoleFont font = TestFont(8, 16);
  const std::vector<CellRow> rows = testing::EveryCodeAndAttribute();
  ASSERT_TRUE(WritePng("small.png", font, BlinkMode::kIce, rows, {false, 2, 5}));
  EXPECT_EQ(
      testing::PngDifferences("small.png", Expected(rows, true), 8, 16, testing::TestGlyphPixel, 80, {false, 2, 5}),
      "");
  EXPECT_EQ(PngPicture::MostLines(font, {false, 27, 20}), std::uint64_t{0x7FFFFFFF} * 20 / (16 * 27));
}

// Past a million rows of pixels, where libpng stops by default; its compression shared among
// threads or not, the same bytes.
TEST(PngPicture, ATallDocumentIsOneTallPicture) {
  TempDir dir;
  const ConsoleFont font = TestFont(8, 16);
  constexpr std::uint32_t kLines = 62'600;  // 1,001,600 rows of pixels
  constexpr std::uint32_t kEvery = 9'999;   // a line of every glyph, so many lines apart
  std::vector<CellRow> rows(kLines);        // code 0 in black on black
  for (std::uint32_t line = kEvery; line < kLines; line += kEvery)
    rows[line] = testing::EveryCodeAndAttribute().front();
  rows.back() = testing::EveryCodeAndAttribute().front();
  ASSERT_TRUE(WritePng("tall.png", font, BlinkMode::kTerminal, rows));
  ASSERT_TRUE(WritePng("threads.png", font, BlinkMode::kTerminal, rows, {}, 4));
  EXPECT_TRUE(testing::ReadFile("threads.png") == testing::ReadFile("tall.png"));
  testing::PngSize size;
  std::string error;
  std::vector<std::uint32_t> lit;
  // Read as stored, palette indices two to a byte: black is index 0.
  ASSERT_TRUE(testing::ReadPngRows(
      "tall.png", size,
      [&](std::uint32_t y, const std::uint8_t* pixels) {
        if (std::any_of(pixels, pixels + 320, [](std::uint8_t v) { return v != 0; })) lit.push_back(y);
      },
      error, false))
      << error;
  EXPECT_EQ(size.width, 640u);
  EXPECT_EQ(size.height, kLines * 16);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t line = kEvery; line < kLines; line += kEvery)
    for (std::uint32_t y = 0; y < 16; ++y) expected.push_back(line * 16 + y);
  for (std::uint32_t y = 0; y < 16; ++y) expected.push_back((kLines - 1) * 16 + y);
  EXPECT_EQ(lit, expected);
  EXPECT_EQ(PngPicture::MostLines(font), 0x7FFFFFFFu / 16);
}

// Scaled, each pixel is a block of the unscaled picture's; as a thumbnail, each pixel the
// average of the area it covers, in linear light. Both after the 9th column and the stretch.
struct SizeCase {
  const char* name;
  int scale;
  std::uint32_t thumbnail;
  bool nine, legacy;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class PngSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PngSizes, FollowTheUnscaledPicture) {
  const SizeCase c = GetParam();
  TempDir dir;
  const ConsoleFont font = TestFont(8, 16);
  const std::vector<CellRow> rows = testing::EveryCodeAndAttribute();
  PngShape shape = ShapeFor(font, c.nine, c.legacy);
  ASSERT_TRUE(WritePng("whole.png", font, BlinkMode::kIce, rows, shape));
  shape.scale = c.scale;
  shape.thumbnailWidth = c.thumbnail;
  ASSERT_TRUE(WritePng("sized.png", font, BlinkMode::kIce, rows, shape));
  testing::RgbImage whole, sized;
  std::string error;
  ASSERT_TRUE(testing::ReadPngImage("whole.png", whole, error)) << error;
  ASSERT_TRUE(testing::ReadPngImage("sized.png", sized, error)) << error;
  const PngPicture::Size size = PngPicture::SizeOf(font, shape, rows.size());
  EXPECT_EQ(sized.width, size.width);
  EXPECT_EQ(sized.height, size.height);
  if (c.thumbnail == 0 || c.thumbnail >= whole.width) {
    EXPECT_EQ(testing::ScaledDifferences(whole, sized, static_cast<std::uint32_t>(c.scale)), "");
  } else {
    EXPECT_EQ(sized.width, c.thumbnail);
    EXPECT_EQ(testing::ThumbnailDifferences(whole, sized), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PngSizes,
                         ::testing::Values(SizeCase{"Scale2", 2, 0, false, false},
                                           SizeCase{"Scale3NineLegacy", 3, 0, true, true},
                                           SizeCase{"Scale8", 8, 0, false, false},
                                           SizeCase{"Thumbnail232", 1, 232, false, false},
                                           SizeCase{"Thumbnail100NineLegacy", 1, 100, true, true},
                                           SizeCase{"Thumbnail639", 1, 639, false, false},
                                           SizeCase{"ThumbnailOfOnePixel", 1, 1, false, false},
                                           SizeCase{"ThumbnailNoNarrower", 1, 640, false, false}),
                         testing::CaseName());

// Averaged in linear light, black and white pixels side by side are the grey of half the
// light (188), not the halfway number (128).
TEST(PngPicture, AThumbnailAveragesInLinearLight) {
  TempDir dir;
  const ConsoleFont font = TestFont(8, 16);
  // White glyphs on black.
  CellRow row;
  for (int col = 0; col < CellRow::kCols; ++col) {
    row.bytes[static_cast<std::size_t>(col) * 2] = 0xDD;
    row.bytes[static_cast<std::size_t>(col) * 2 + 1] = 0x0F;
  }
  std::vector<CellRow> rows(2, row);
  PngShape shape;
  shape.thumbnailWidth = 80;
  ASSERT_TRUE(WritePng("whole.png", font, BlinkMode::kIce, rows));
  ASSERT_TRUE(WritePng("thumb.png", font, BlinkMode::kIce, rows, shape));
  testing::RgbImage whole, thumb;
  std::string error;
  ASSERT_TRUE(testing::ReadPngImage("whole.png", whole, error)) << error;
  ASSERT_TRUE(testing::ReadPngImage("thumb.png", thumb, error)) << error;
  EXPECT_EQ(testing::ThumbnailDifferences(whole, thumb), "");
  std::uint64_t lit = 0;
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) lit += whole.At(x, y) != 0;
  ASSERT_GT(lit, 8u);
  ASSERT_LT(lit, 56u);
  const double share = static_cast<double>(lit) / 64;
  EXPECT_EQ(thumb.At(0, 0) & 0xFF, static_cast<std::uint32_t>(std::lround(testing::Srgb(share))));
  EXPECT_EQ(thumb.height, 4u);
}

// The same step for a whole frame, as an animation scales it.
TEST(PixelSteps, ScalePixelsMakesEachPixelABlock) {
  const std::vector<std::uint8_t> frame = {1, 2, 3, 4, 5, 6};  // 3 across, 2 down
  const std::vector<std::uint8_t> scaled = ScalePixels(frame, 3, 2);
  ASSERT_EQ(scaled.size(), 24u);
  for (std::size_t y = 0; y < 4; ++y)
    for (std::size_t x = 0; x < 6; ++x) EXPECT_EQ(scaled[y * 6 + x], frame[y / 2 * 3 + x / 2]) << x << "," << y;
}

TEST(PngPicture, RefusesAScaleOutsideOneToEight) {
  const ConsoleFont font = TestFont(8, 16);
  for (const int scale : {0, 9}) {
    PngShape shape;
    shape.scale = scale;
    PngPicture png(
        font, BlinkMode::kTerminal, 1, [](std::string_view) { return true; }, CellRow::kCols, shape);
    EXPECT_FALSE(png.Row(testing::EveryCodeAndAttribute().front())) << scale;
  }
  PngShape eight;
  eight.scale = 8;
  EXPECT_EQ(PngPicture::MostLines(font, eight), 0x7FFFFFFFu / (16 * 8));
}

TEST(PngPicture, StopsWritingOnceItsOutputFails) {
  const ConsoleFont font = TestFont(8, 16);
  std::size_t calls = 0, callsAfterFailure = 0;
  bool failed = false;
  PngPicture png(font, BlinkMode::kTerminal, 2000, [&](std::string_view) {
    ++calls;
    if (failed) ++callsAfterFailure;
    failed = calls == 3;
    return !failed;
  });
  bool ok = true;
  const CellRow row = testing::EveryCodeAndAttribute().front();
  for (int i = 0; i < 2000 && ok; ++i) ok = png.Row(row);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(png.Finish());
  EXPECT_TRUE(failed);
  EXPECT_EQ(callsAfterFailure, 0u);
}

TEST(PngPicture, FailsWithMoreOrFewerRowsThanItWasToHave) {
  const ConsoleFont font = TestFont(8, 16);
  const CellRow row = testing::EveryCodeAndAttribute().front();
  auto sink = [](std::string_view) { return true; };
  PngPicture fewer(font, BlinkMode::kTerminal, 2, sink);
  EXPECT_TRUE(fewer.Row(row));
  EXPECT_FALSE(fewer.Finish());
  PngPicture more(font, BlinkMode::kTerminal, 1, sink);
  EXPECT_TRUE(more.Row(row));
  EXPECT_FALSE(more.Row(row));
  EXPECT_FALSE(more.Finish());
  PngPicture none(font, BlinkMode::kTerminal, 0, sink);
  EXPECT_FALSE(none.Finish());
}

}  // namespace
}  // namespace tavix
