#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "picture/cell_rows.h"
#include "picture/console_font.h"
#include "picture/picture_sink.h"
#include "picture/pixel_steps.h"
#include "picture/png_picture.h"

struct GifFileType;

namespace tavix {

// A rectangle of cells: rows [top, bottom), columns [left, right).
struct CellRect {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool Empty() const { return top >= bottom || left >= right; }
  bool operator==(const CellRect&) const = default;
};

// An animated GIF of cells (giflib), written frame by frame as it goes: a screen of
// `columns` x `lines` cells, each its glyph of the font in the VGA colours, with 9-pixel
// letters, stretched rows and each pixel a block of shape.scale as for the PNG (`shape`; its
// thumbnail width is the PNG's alone). Each frame draws a rectangle of cells over what the
// frames before it left and is shown for its delay; the last one stays.
class GifPicture {
 public:
  // GIF's largest side, in pixels.
  static constexpr std::uint64_t kMostPixels = 65535;
  // The most lines a picture in this font and shape can have.
  static std::uint64_t MostLines(const ConsoleFont& font, const PngShape& shape = {});
  // The most columns, likewise.
  static int MostColumns(const ConsoleFont& font, const PngShape& shape = {});
  // The longest delay one frame can have, in hundredths of a second; a longer one is made of
  // copies of the frame's first pixel after it.
  static constexpr std::uint64_t kMostDelay = 65535;

  // `loop`: the frames play round for ever, else once, the last one held.
  GifPicture(const ConsoleFont& font, const PngShape& shape, int columns, std::uint64_t lines, bool loop,
             PictureSink out);
  ~GifPicture();
  GifPicture(const GifPicture&) = delete;
  GifPicture& operator=(const GifPicture&) = delete;

  // A row of cells (character and attribute, two bytes each, `columns` of them) by its number.
  using Rows = std::function<std::span<const std::uint8_t>(int row)>;
  // How each attribute is drawn in this frame.
  using Pens = std::array<CellPen, 256>;
  // A frame of the cells `rect` covers (none of it outside the screen), shown for `delay`
  // hundredths of a second. A rectangle of no pixels (rows stretched to nothing) draws one
  // pixel row of the row below it. False once the picture has failed: its sink did, giflib
  // did, or the rectangle was not on the screen.
  bool Frame(const CellRect& rect, std::uint64_t delay, const Rows& rows, const Pens& pens);
  bool Finish();

 private:
  // The first row of pixels that cell row `row` covers.
  std::uint64_t PixelRow(std::uint64_t row) const;
  bool Image(std::uint64_t x, std::uint64_t y, std::uint64_t width, std::uint64_t height, std::uint64_t delay,
             const CellRect& cells, const Rows& rows, const Pens& pens);
  static int OnWrite(GifFileType* gif, const unsigned char* data, int size);

  const ConsoleFont& font_;
  PngShape shape_;
  int columns_;
  int cellWidth_;
  std::uint64_t lines_;
  std::uint64_t width_ = 0, height_ = 0;  // in pixels, before scaling
  PictureSink out_;
  GifFileType* gif_ = nullptr;
  bool failed_ = false;
  std::vector<CellPen> pens_;           // a row's, for the columns drawn
  std::vector<unsigned char> nibbles_;  // a row of pixels, two to a byte
  std::vector<unsigned char> pixels_;   // the same, one to a byte, as giflib takes them
  std::optional<ScaleStep> scaled_;     // with a scale, each row widened and repeated
  std::vector<unsigned char> wide_;     // a scaled row, for giflib to mask in place
};

}  // namespace tavix
