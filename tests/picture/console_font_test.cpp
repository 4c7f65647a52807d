#include "picture/console_font.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "picture/test_fonts.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::TempDir;
using testing::TestFontShape;

struct FontCase {
  const char* name;
  std::string bytes;
  int width, height;
};

std::vector<FontCase> MakeFontCases() {
  using testing::MakeTestFont;
  std::vector<FontCase> cases = {
      {"Psf2WithTable", MakeTestFont(TestFontShape()), 8, 16},
      {"Psf2InCodePageOrder", MakeTestFont(TestFontShape().NoTable()), 8, 16},
      {"Psf2Of9x14", MakeTestFont(TestFontShape().Size(9, 14)), 9, 14},
      {"Psf2Of12x24", MakeTestFont(TestFontShape().Size(12, 24)), 12, 24},
      {"Psf1WithTable", MakeTestFont(TestFontShape().Psf1()), 8, 16},
      {"Psf1InCodePageOrder", MakeTestFont(TestFontShape().NoTable().Psf1()), 8, 16},
      {"Psf1Of8x8", MakeTestFont(TestFontShape().Size(8, 8).Psf1()), 8, 8},
      {"UnifontHex", testing::MakeTestHex(), 8, 16},
      {"UnifontHexOfWideGlyphs", testing::MakeTestHex(16), 16, 16},
  };
  const std::size_t plain = cases.size();
  for (std::size_t i = 0; i < plain; ++i)
    cases.push_back({nullptr, testing::Gzipped(cases[i].bytes), cases[i].width, cases[i].height});
  return cases;
}

const std::vector<FontCase>& FontCases() {
  static const std::vector<FontCase> cases = MakeFontCases();
  return cases;
}

class ConsoleFonts : public ::testing::TestWithParam<std::size_t> {};

// Every code gets its own glyph through the table (or by its place), from plain and
// gzip-compressed files alike; glyphs drawn only in sequences count for nothing.
TEST_P(ConsoleFonts, GiveEachCodeItsGlyph) {
  const FontCase& c = FontCases()[GetParam()];
  TempDir dir;
  dir.Write("font", c.bytes);
  std::string error;
  const std::optional<ConsoleFont> font = ReadConsoleFont("font", error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->width, c.width);
  EXPECT_EQ(font->height, c.height);
  for (int code = 0; code < 256; ++code)
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(font->Pixel(static_cast<std::uint8_t>(code), x, y), testing::TestGlyphPixel(code, x, y))
            << "code " << code << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, ConsoleFonts, ::testing::Range<std::size_t>(0, FontCases().size()),
                         [](const auto& info) {
                           const auto& cases = FontCases();
                           const std::size_t plain = cases.size() / 2;
                           return std::string(cases[info.param % plain].name) + (info.param >= plain ? "Gzipped" : "");
                         });

TEST(ConsoleFonts, ANoBreakSpaceMayComeFromTheSpace) {
  std::string error;
  const std::optional<ConsoleFont> font = ParseConsoleFont(testing::MakeTestFont(TestFontShape().NoNoBreakSpace()), error);
  ASSERT_TRUE(font) << error;
  for (int y = 0; y < 16; ++y) EXPECT_EQ(font->GlyphRow(255, y)[0], 0);
}

struct BadFont {
  const char* name;
  std::string bytes;
  std::string error;
};

class BadFonts : public ::testing::TestWithParam<BadFont> {};

TEST_P(BadFonts, AreRefusedSayingWhy) {
  TempDir dir;
  dir.Write("f.psf", GetParam().bytes);
  std::string error;
  EXPECT_FALSE(ReadConsoleFont("f.psf", error));
  EXPECT_EQ(error, "font f.psf: " + GetParam().error);
}

const std::string kFont = testing::MakeTestFont(TestFontShape());
const std::string kHex = testing::MakeTestHex();

INSTANTIATE_TEST_SUITE_P(
    Table, BadFonts,
    ::testing::Values(
        // console-setup's VGA fonts lack these.
        BadFont{"LackingGlyphs", testing::MakeTestFont(TestFontShape().Lacking({178, 220, 221, 222, 223})),
                "No glyph for code page 437 characters 178, 220, 221, 222, 223"},
        BadFont{"LackingManyGlyphs", testing::MakeTestFont(TestFontShape().Lacking({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
                "No glyph for code page 437 characters 1, 2, 3, 4, 5, 6, 7, 8 and 2 more"},
        BadFont{"LackingOne", testing::MakeTestFont(TestFontShape().Lacking({127})), "No glyph for code page 437 character 127"},
        BadFont{"Psf2CutShort", kFont.substr(0, 32 + 100 * 16), "Damaged PSF2 font"},
        BadFont{"Psf2OfNoWidth", kFont.substr(0, 28) + std::string(4, '\0') + kFont.substr(32), "Damaged PSF2 font"},
        BadFont{"Psf1CutShort", testing::MakeTestFont(TestFontShape().Psf1()).substr(0, 1000), "Damaged PSF1 font"},
        BadFont{"HexWithABadLine", kHex.substr(0, 200) + "\nnot a glyph\n" + kHex.substr(200), "Damaged Unifont .hex file"},
        BadFont{"HexLacking", kHex.substr(0, kHex.find("\n0041:")),
                "No glyph for code page 437 characters 1, 2, 3, 4, 5, 6, 7, 8 and 213 more"},
        BadFont{"Text", "Hello, world\n", "Not a PSF1, PSF2 or Unifont .hex font"},
        BadFont{"Empty", "", "Not a PSF1, PSF2 or Unifont .hex font"},
        BadFont{"GzipCutShort", testing::Gzipped(kFont).substr(0, 300), "Damaged gzip data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleFonts, OnlyARegularFileIsRead) {
  TempDir dir;
  dir.MakeDir("d.psf");
  ASSERT_EQ(::mkfifo("fifo.psf", 0600), 0);
  std::string error;
  EXPECT_FALSE(ReadConsoleFont("d.psf", error));
  EXPECT_EQ(error, "font d.psf: Not a regular file");
  EXPECT_FALSE(ReadConsoleFont("fifo.psf", error));  // and it does not wait for a writer
  EXPECT_EQ(error, "font fifo.psf: Not a regular file");
  EXPECT_FALSE(ReadConsoleFont("none.psf", error));
  EXPECT_EQ(error, "font none.psf: Cannot open: No such file or directory");
}

TEST(DefaultFont, TheFirstPlaceThatExistsIsTaken) {
  TempDir dir;
  dir.Write("bad.psf", "junk");
  dir.Write("good.psf", kFont);
  std::string error;
  EXPECT_TRUE(FindDefaultFont({"none.psf", "good.psf", "bad.psf"}, error)) << error;
  EXPECT_FALSE(FindDefaultFont({"none.psf", "bad.psf", "good.psf"}, error));
  EXPECT_EQ(error, "font bad.psf: Not a PSF1, PSF2 or Unifont .hex font");
}

TEST(DefaultFont, WithoutOneTheMessageSaysWhatToInstall) {
  std::string error;
  EXPECT_FALSE(FindDefaultFont({"/nonexistent/unifont.hex"}, error));
  EXPECT_EQ(error, "no font found for the picture: install Debian's unifont, or give --font FILE.psf");
}

// GNU Unifont as Debian installs it has every glyph of code page 437 in 8x16.
TEST(DefaultFont, IsDebiansUnifont) {
  std::string error;
  const std::optional<ConsoleFont> font = FindDefaultFont(DefaultFontPlaces(), error);
  if (!font && error.rfind("no font found", 0) == 0) GTEST_SKIP() << "unifont is not installed (scripts/setup-deps installs it)";
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->width, 8);
  EXPECT_EQ(font->height, 16);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(font->GlyphRow(' ', y)[0], 0x00);
    EXPECT_EQ(font->GlyphRow(0, y)[0], 0x00);
    EXPECT_EQ(font->GlyphRow(219, y)[0], 0xFF);
    EXPECT_EQ(font->GlyphRow(220, y)[0], y < 8 ? 0x00 : 0xFF);  // the lower half block
  }
}

}  // namespace
}  // namespace tavix
