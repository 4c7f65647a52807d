// The GIF writer on its own: GIF's limits, frames over what came before, long delays, and a
// sink that fails.
#include "picture/gif_picture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "picture/cell_fixtures.h"
#include "picture/test_fonts.h"
#include "support/gif_reading.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::TempDir;

ConsoleFont TestFont(int width, int height) {
  std::string error;
  std::optional<ConsoleFont> font =
      ParseConsoleFont(testing::MakeTestFont(testing::TestFontShape().Size(width, height)), error);
  EXPECT_TRUE(font) << error;
  return font.value_or(ConsoleFont{});
}

GifPicture::Pens Pens() {
  GifPicture::Pens pens;
  for (std::size_t a = 0; a < pens.size(); ++a) pens[a] = PenOf(static_cast<std::uint8_t>(a), BlinkMode::kTerminal);
  return pens;
}

// The cells of EveryCodeAndAttribute, by row.
GifPicture::Rows RowsOf(const std::vector<CellRow>& rows) {
  return [&rows](int row) { return std::span<const std::uint8_t>(rows[static_cast<std::size_t>(row)].bytes); };
}

testing::SeenRows Seen(const std::vector<CellRow>& rows) {
  testing::SeenRows seen;
  for (const CellRow& row : rows) {
    seen.emplace_back();
    for (int col = 1; col <= CellRow::kCols; ++col)
      seen.back().push_back(testing::SeenAs(row.Char(col), row.Attr(col), false));
  }
  return seen;
}

TEST(GifPictureTest, ItsSideHolds65535Pixels) {
  const ConsoleFont font = TestFont(8, 16);
  EXPECT_EQ(GifPicture::MostLines(font), 4095u);
  // 1.35 times as tall: 3034 rows round to 65534 pixels, 3035 to 65556.
  EXPECT_EQ(GifPicture::MostLines(font, {true, 27, 20}), 3034u);
  EXPECT_EQ(GifPicture::MostColumns(font, {true, 1, 1}), 7281);
  int writes = 0;
  const auto count = [&](std::string_view) { return ++writes, true; };
  EXPECT_FALSE(GifPicture(font, {}, 80, 4096, false, count).Finish());
  EXPECT_FALSE(GifPicture(font, {true, 27, 20}, 80, 3035, false, count).Finish());
  EXPECT_EQ(writes, 0);  // refused before anything was written
  GifPicture gif(font, {true, 27, 20}, 80, 3034, false, count);
  const std::vector<CellRow> rows(3034);
  EXPECT_TRUE(gif.Frame({3033, 0, 3034, 1}, 0, RowsOf(rows), Pens()));
  EXPECT_FALSE(gif.Frame({3033, 0, 3035, 1}, 0, RowsOf(rows), Pens()));  // off the screen
  EXPECT_FALSE(gif.Finish());
}

// Frames lay rectangles of cells over the screen; a delay longer than a frame holds goes on
// in frames of the first pixel again.
TEST(GifPictureTest, FramesDrawOverWhatCameBefore) {
  TempDir dir;
  const ConsoleFont font = TestFont(8, 16);
  std::vector<CellRow> rows = testing::EveryCodeAndAttribute();
  {
    std::ofstream file("f.gif", std::ios::binary);
    GifPicture gif(font, {}, 80, rows.size(), false, [&](std::string_view bytes) {
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return true;
    });
    const std::vector<CellRow> blank(rows.size());
    ASSERT_TRUE(gif.Frame({0, 0, 4, 80}, 10, RowsOf(blank), Pens()));
    ASSERT_TRUE(gif.Frame({1, 3, 3, 50}, 70'000, RowsOf(rows), Pens()));
    ASSERT_TRUE(gif.Frame({0, 0, 1, 80}, 0, RowsOf(rows), Pens()));
    ASSERT_TRUE(gif.Frame({3, 0, 4, 80}, 0, RowsOf(rows), Pens()));
    ASSERT_TRUE(gif.Finish());
  }
  std::string error;
  const std::optional<testing::GifRead> gif = testing::ReadGif("f.gif", error);
  ASSERT_TRUE(gif) << error;
  ASSERT_EQ(gif->frames.size(), 5u);
  EXPECT_FALSE(gif->loops);
  EXPECT_EQ(gif->frames[1].delay, 65535);
  EXPECT_EQ(gif->frames[2].delay, 70'000 - 65535);
  EXPECT_EQ(gif->frames[2].width * gif->frames[2].height, 1);
  EXPECT_EQ(gif->frames[1].left, 3 * 8);
  EXPECT_EQ(gif->frames[1].top, 16);
  EXPECT_EQ(gif->frames[1].width, 47 * 8);
  EXPECT_EQ(gif->frames[1].height, 2 * 16);
  // Row 2 and 3 only in part, row 1 not yet: the part drawn, the rest blank.
  testing::SeenRows partly = Seen(std::vector<CellRow>(rows.size()));
  const testing::SeenRows all = Seen(rows);
  for (std::size_t r = 1; r < 3; ++r)
    for (std::size_t c = 3; c < 50; ++c) partly[r][c] = all[r][c];
  EXPECT_EQ(testing::PixelDifferences(gif->Rows(2), partly, 8, 16, testing::TestGlyphPixel), "");
  partly[0] = all[0];
  partly[3] = all[3];
  EXPECT_EQ(testing::PixelDifferences(gif->Rows(4), partly, 8, 16, testing::TestGlyphPixel), "");
}

TEST(GifPictureTest, ASinkThatFailsEndsThePicture) {
  const ConsoleFont font = TestFont(8, 16);
  const std::vector<CellRow> rows = testing::EveryCodeAndAttribute();
  int writes = 0;
  GifPicture gif(font, {}, 80, rows.size(), true, [&](std::string_view) { return ++writes < 3; });
  EXPECT_FALSE(gif.Frame({0, 0, 4, 80}, 27, RowsOf(rows), Pens()));
  EXPECT_FALSE(gif.Frame({0, 0, 1, 1}, 26, RowsOf(rows), Pens()));
  EXPECT_FALSE(gif.Finish());
  EXPECT_EQ(writes, 3);  // nothing after the failed write
}

}  // namespace
}  // namespace tavix
