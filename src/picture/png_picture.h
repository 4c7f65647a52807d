#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "picture/cell_rows.h"
#include "picture/console_font.h"
#include "picture/picture_sink.h"
#include "picture/pixel_steps.h"
#include "picture/png_data.h"
#include "text/sgr.h"

struct png_struct_def;
struct png_info_def;

namespace tavix {

// How a picture's cells become pixels beyond their font's glyphs.
struct PngShape {
  // VGA's 9-pixel letters: a 9th column after each 8-pixel glyph, the 8th repeated for the
  // line drawing characters C0h-DFh, background for the others.
  bool ninthColumn = false;
  // Each row of pixels drawn stretchNum/stretchDen times as tall, by nearest neighbour: the
  // picture's row y shows the glyphs' row floor(y * stretchDen / stretchNum), and the
  // picture is round(rows of glyphs * stretchNum / stretchDen) high. Colours never blend.
  std::uint32_t stretchNum = 1, stretchDen = 1;
  // Then each pixel a block of scale x scale (ScaleStep), colours never blending; or, where
  // thumbnailWidth is less than the picture's width, the picture scaled down to that many
  // pixels across by averaging (ShrinkStep), in 8-bit RGB.
  int scale = 1;
  std::uint32_t thumbnailWidth = 0;
};

// The shape of a picture in `font`: 9-pixel letters if `nine` and the font's are 8 wide;
// with `legacy`, rows stretched as a 4:3 screen of 80 of its cells across `screenLines`
// scan lines showed them (25 rows of the font when 0): 1.35 for 9x16 cells, 1.2 for 8x16.
PngShape ShapeFor(const ConsoleFont& font, bool nine, bool legacy, int screenLines = 0);

// The pixels of glyph row `y` of `cells` (character and attribute, two bytes each) in their
// `pens`, one for each cell: each cell its glyph, and with `ninth` (for a font 8 wide) VGA's 9th
// column after it. Four bits a pixel (a colour 0 to 15), two to a byte, the first in the high
// nibble, into `out`, which has room for them all.
void DrawGlyphRow(const ConsoleFont& font, bool ninth, std::span<const std::uint8_t> cells,
                  std::span<const CellPen> pens, int y, unsigned char* out);

// A PNG picture of a document, written as its lines come: 80 cells across and one row of
// cells per line, each cell its glyph of the font in the VGA colours of its attribute
// (blinking cells in their visible phase, or on bright backgrounds with BlinkMode::kIce), a
// 16-colour palette image of 4 bits a pixel (a thumbnail's is RGB). Memory stays the same
// however many lines there are (PngData::kWhole at most, and a segment for each thread past
// that).
class PngPicture {
 public:
  // The most lines a picture in this font and shape can have: PNG's limit on the height.
  static std::uint64_t MostLines(const ConsoleFont& font, const PngShape& shape = {});

  // The size of the picture of `lines` rows of `columns` cells.
  struct Size {
    std::uint32_t width = 0;
    std::uint64_t height = 0;
  };
  static Size SizeOf(const ConsoleFont& font, const PngShape& shape, std::uint64_t lines, int columns = CellRow::kCols);
  // The tallest picture most readers take (libpng's own guard stops at a million rows,
  // browsers and editors far sooner): a taller one is written as pages.
  static constexpr std::uint64_t kMostReadable = 32'767;
  // The most of `lines` rows whose picture is at most `most` pixels high; 0 when not even one.
  static std::uint64_t LinesPerPage(const ConsoleFont& font, const PngShape& shape, std::uint64_t lines, int columns,
                                    std::uint64_t most = kMostReadable);

  // `lines` is the number of rows to come, at least 1 and at most MostLines; each row is
  // `columns` cells wide.
  // `threads` may share the compression of a tall picture.
  PngPicture(const ConsoleFont& font, BlinkMode blink, std::uint64_t lines, PictureSink out,
             int columns = CellRow::kCols, const PngShape& shape = {}, unsigned threads = 1);
  ~PngPicture();
  PngPicture(const PngPicture&) = delete;
  PngPicture& operator=(const PngPicture&) = delete;

  // Each returns false once the picture has failed (its sink failed, or libpng did, or more
  // or fewer rows came than were announced); nothing more is written then.
  bool Row(const CellRow& row);
  // A row of `columns` cells (character and attribute, two bytes each).
  bool Row(std::span<const std::uint8_t> cells);
  bool Finish();

 private:
  template <typename Step>
  bool Guarded(Step step);
  static void OnWrite(png_struct_def* png, unsigned char* data, std::size_t size);
  static void OnFlush(png_struct_def*) {}

  // Hands the row drawn on to the file, through the steps of scale and thumbnail; false when
  // a step refused it. Inside Guarded for a thumbnail, whose rows libpng takes.
  bool WriteRow();

  const ConsoleFont& font_;
  BlinkMode blink_;
  std::uint64_t lines_;
  int columns_;
  PngShape shape_;
  int cellWidth_;
  std::uint64_t height_ = 0;    // rows of pixels
  std::uint64_t pixelRow_ = 0;  // the next of them to be written
  std::vector<CellPen> pens_;
  std::uint64_t rowsDone_ = 0;
  PictureSink out_;
  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
  bool failed_ = false;
  std::size_t rowBytes_ = 0;            // a row of pixels, two to a byte
  std::vector<unsigned char> row_;      // the one drawn, after its filter byte
  std::unique_ptr<PngData> data_;       // the image data but a thumbnail's
  std::vector<std::uint8_t> unpacked_;  // the same one to a byte, for the steps
  std::optional<ScaleStep> scaled_;
  std::optional<ShrinkStep> shrunk_;
};

}  // namespace tavix
