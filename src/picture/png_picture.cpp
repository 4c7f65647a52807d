#include "picture/png_picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <numeric>

namespace tavix {
namespace {

// Errors come back to the step that made them; warnings are no business of the user's.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

constexpr std::uint32_t kMostHeight = 0x7FFFFFFF;  // PNG's largest dimension

}  // namespace

PngShape ShapeFor(const ConsoleFont& font, bool nine, bool legacy, int screenLines) {
  PngShape shape;
  shape.ninthColumn = nine && font.width == 8;
  if (!legacy) return shape;
  const auto cellWidth = static_cast<std::uint32_t>(font.width + (shape.ninthColumn ? 1 : 0));
  const auto lines = static_cast<std::uint32_t>(screenLines > 0 ? screenLines : 25 * font.height);
  // 80 cells are 4 units across, the lines 3 high: a pixel 3/lines tall for 4/(80 cellWidth) wide.
  const std::uint32_t num = 60 * cellWidth, den = lines, common = std::gcd(num, den);
  shape.stretchNum = num / common;
  shape.stretchDen = den / common;
  return shape;
}

std::uint64_t PngPicture::MostLines(const ConsoleFont& font, const PngShape& shape) {
  const auto scale = static_cast<std::uint64_t>(std::max(shape.scale, 1));
  return std::uint64_t{kMostHeight} * shape.stretchDen /
         (static_cast<std::uint64_t>(font.height) * shape.stretchNum * scale);
}

namespace {

// Rows of glyphs stretched, rounded to the nearest row, and at least one.
std::uint64_t StretchedHeight(const ConsoleFont& font, const PngShape& shape, std::uint64_t lines) {
  const std::uint64_t glyphRows = lines * static_cast<std::uint64_t>(font.height);
  return std::max<std::uint64_t>(1, (2 * glyphRows * shape.stretchNum + shape.stretchDen) / (2 * shape.stretchDen));
}

int CellWidthOf(const ConsoleFont& font, const PngShape& shape) {
  return font.width + (shape.ninthColumn && font.width == 8 ? 1 : 0);
}

}  // namespace

PngPicture::Size PngPicture::SizeOf(const ConsoleFont& font, const PngShape& shape, std::uint64_t lines, int columns) {
  const auto width = static_cast<std::uint32_t>(columns * CellWidthOf(font, shape));
  const std::uint64_t height = StretchedHeight(font, shape, lines);
  if (shape.thumbnailWidth > 0 && shape.thumbnailWidth < width)
    return {shape.thumbnailWidth, ShrinkStep::HeightFor(width, height, shape.thumbnailWidth)};
  const auto scale = static_cast<std::uint32_t>(std::max(shape.scale, 1));
  return {width * scale, height * scale};
}

std::uint64_t PngPicture::LinesPerPage(const ConsoleFont& font, const PngShape& shape, std::uint64_t lines, int columns,
                                       std::uint64_t most) {
  // The height grows with the lines: the most that fit, by halving.
  std::uint64_t low = 0, high = std::min(lines, MostLines(font, shape));
  while (low < high) {
    const std::uint64_t mid = low + (high - low + 1) / 2;
    if (SizeOf(font, shape, mid, columns).height <= most)
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

// Runs a step of libpng's. A failure inside jumps back here; a step therefore holds nothing
// that needs destroying.
template <typename Step>
bool PngPicture::Guarded(Step step) {
  if (failed_ || png_ == nullptr) return false;
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return false;
  }
  step();
  return true;
}

void PngPicture::OnWrite(png_structp png, png_bytep data, std::size_t size) {
  auto* self = static_cast<PngPicture*>(png_get_io_ptr(png));
  if (!self->out_(std::string_view(reinterpret_cast<const char*>(data), size))) png_error(png, "output failed");
}

PngPicture::PngPicture(const ConsoleFont& font, BlinkMode blink, std::uint64_t lines, PictureSink out, int columns,
                       const PngShape& shape, unsigned threads)
    : font_(font),
      blink_(blink),
      lines_(lines),
      columns_(columns),
      shape_(shape),
      cellWidth_(CellWidthOf(font, shape)),
      pens_(static_cast<std::size_t>(columns)),
      out_(std::move(out)) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
  if (png_ != nullptr) info_ = png_create_info_struct(png_);
  if (info_ == nullptr || lines == 0 || shape.stretchNum == 0 || shape.stretchDen == 0 || shape.scale < 1 ||
      shape.scale > ScaleStep::kMostFactor || lines > MostLines(font, shape)) {
    failed_ = true;
    return;
  }
  shape_.ninthColumn = cellWidth_ != font.width;
  const auto width = static_cast<png_uint_32>(columns * cellWidth_);
  height_ = StretchedHeight(font, shape, lines);
  const Size size = SizeOf(font, shape, lines, columns);
  rowBytes_ = (width + 1) / 2;
  row_.assign(rowBytes_ + 1, 0);
  // A thumbnail's RGB rows go through libpng; the palette's leave packed by PngData.
  const auto written = [this](std::span<const std::uint8_t> row) {
    png_write_row(png_, row.data());
    return true;
  };
  const auto packed = [this](std::span<const std::uint8_t> row) {
    const std::size_t bytes = (row.size() + 1) / 2;
    unsigned char* at = data_->Next(bytes + 1);
    at[0] = 0;  // no filter
    for (std::size_t i = 0; i < bytes; ++i) {
      const std::size_t x = 2 * i;
      at[1 + i] = static_cast<unsigned char>(row[x] << 4 | (x + 1 < row.size() ? row[x + 1] : 0));
    }
    return data_->Commit();
  };
  std::uint32_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = VgaColour(i);
  const bool thumbnail = size.width < width;
  if (thumbnail) {
    shrunk_.emplace(width, height_, size.width, palette, written);
  } else if (shape.scale > 1) {
    scaled_.emplace(shape.scale, packed);
  }
  if (thumbnail || shape.scale > 1) unpacked_.resize(width);
  Guarded([&] {
    png_set_write_fn(png_, this, OnWrite, OnFlush);
    // A document of many lines is a tall picture; libpng's own guard stops at a million rows.
    png_set_user_limits(png_, kMostHeight, kMostHeight);
    if (thumbnail) {
      png_set_IHDR(png_, info_, size.width, static_cast<png_uint_32>(size.height), 8, PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png_, info_);
      return;
    }
    png_set_IHDR(png_, info_, size.width, static_cast<png_uint_32>(size.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int i = 0; i < 16; ++i)
      colours[i] = {static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                    static_cast<png_byte>(palette[i])};
    png_set_PLTE(png_, info_, colours, 16);
    png_write_info(png_, info_);
  });
  if (thumbnail || failed_) return;
  // The rows leave compressed, in IDAT chunks of their own: each unfiltered, for rows of a few
  // colours in long runs pack best so.
  const std::uint64_t rowSize = (std::uint64_t{size.width} + 1) / 2 + 1;
  data_ = std::make_unique<PngData>(size.height * rowSize, threads, [this](std::string_view bytes) {
    return Guarded([&] {
      png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IDAT"), reinterpret_cast<png_const_bytep>(bytes.data()),
                      bytes.size());
    });
  });
}

PngPicture::~PngPicture() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
}

namespace {

// For 8-pixel glyphs: a glyph row's byte as four bytes of pixels, a nibble 0xF where a pixel
// is set, to pick foreground or background for all eight in one go.
std::array<std::uint32_t, 256> MakeNibbleMasks() {
  std::array<std::uint32_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    unsigned char bytes[4];
    for (int k = 0; k < 4; ++k)
      bytes[k] =
          static_cast<unsigned char>((bits >> (7 - 2 * k) & 1 ? 0xF0 : 0) | (bits >> (6 - 2 * k) & 1 ? 0x0F : 0));
    std::memcpy(&masks[static_cast<std::size_t>(bits)], bytes, 4);
  }
  return masks;
}

const std::array<std::uint32_t, 256> kNibbleMasks = MakeNibbleMasks();

}  // namespace

bool PngPicture::Row(const CellRow& row) {
  if (columns_ != CellRow::kCols) return failed_ = true, false;
  return Row(std::span<const std::uint8_t>(row.bytes));
}

void DrawGlyphRow(const ConsoleFont& font, bool ninth, std::span<const std::uint8_t> cells,
                  std::span<const CellPen> pens, int y, unsigned char* out) {
  const int columns = static_cast<int>(pens.size());
  const auto ch = [&](int col) { return cells[static_cast<std::size_t>(col) * 2]; };
  const int w = font.width;
  if (w == 8 && !ninth) {
    for (int col = 0; col < columns; ++col) {
      const std::uint32_t mask = kNibbleMasks[*font.GlyphRow(ch(col), y)];
      const std::uint32_t fg = 0x11111111u * static_cast<std::uint32_t>(pens[static_cast<std::size_t>(col)].fg);
      const std::uint32_t bg = 0x11111111u * static_cast<std::uint32_t>(pens[static_cast<std::size_t>(col)].bg);
      const std::uint32_t pixels = (mask & fg) | (~mask & bg);
      std::memcpy(out + col * 4, &pixels, 4);
    }
    return;
  }
  const int cellWidth = w + (ninth ? 1 : 0);
  std::fill(out, out + (columns * cellWidth + 1) / 2, 0);
  const auto put = [&](int px, int colour) {
    out[static_cast<std::size_t>(px / 2)] |= static_cast<unsigned char>(px % 2 == 0 ? colour << 4 : colour);
  };
  for (int col = 0; col < columns; ++col) {
    const std::uint8_t code = ch(col);
    const std::uint8_t* glyph = font.GlyphRow(code, y);
    const CellPen pen = pens[static_cast<std::size_t>(col)];
    for (int x = 0; x < w; ++x) put(col * cellWidth + x, (glyph[x / 8] >> (7 - x % 8)) & 1 ? pen.fg : pen.bg);
    // The VGA carries the line drawing characters' 8th column on into the 9th.
    if (ninth) put(col * cellWidth + 8, code >= 0xC0 && code <= 0xDF && (glyph[0] & 1) ? pen.fg : pen.bg);
  }
}

bool PngPicture::Row(std::span<const std::uint8_t> cells) {
  if (failed_ || rowsDone_ == lines_ || cells.size() != static_cast<std::size_t>(columns_) * 2)
    return failed_ = true, false;
  const std::uint64_t firstSource = rowsDone_ * static_cast<std::uint64_t>(font_.height);
  ++rowsDone_;
  for (int col = 0; col < columns_; ++col)
    pens_[static_cast<std::size_t>(col)] = PenOf(cells[static_cast<std::size_t>(col) * 2 + 1], blink_);
  const auto sourceOf = [&](std::uint64_t row) { return row * shape_.stretchDen / shape_.stretchNum; };
  for (int y = 0; y < font_.height; ++y) {
    const std::uint64_t source = firstSource + static_cast<std::uint64_t>(y);
    // Shrunk, a glyph row may show nowhere.
    if (pixelRow_ == height_ || sourceOf(pixelRow_) != source) continue;
    DrawGlyphRow(font_, shape_.ninthColumn, cells, pens_, y, row_.data() + 1);
    for (; pixelRow_ < height_ && sourceOf(pixelRow_) == source; ++pixelRow_) {
      // PngData's sink runs libpng's steps guarded on their own.
      bool taken = true;
      if (data_) {
        taken = WriteRow();
      } else if (!Guarded([&] { taken = WriteRow(); })) {
        return false;
      }
      if (!taken) return failed_ = true, false;
    }
  }
  return !failed_;
}

bool PngPicture::WriteRow() {
  if (unpacked_.empty()) {
    std::memcpy(data_->Next(row_.size()), row_.data(), row_.size());
    return data_->Commit();
  }
  UnpackNibbles(std::span<const unsigned char>(row_.data() + 1, rowBytes_), unpacked_);
  return scaled_ ? scaled_->Row(unpacked_) : shrunk_->Row(unpacked_);
}

bool PngPicture::Finish() {
  if (rowsDone_ != lines_ || pixelRow_ != height_ || (shrunk_ && !shrunk_->Finished())) failed_ = true;
  if (!data_) return Guarded([&] { png_write_end(png_, nullptr); });
  if (failed_ || !data_->Finish()) return failed_ = true, false;
  return Guarded([&] { png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0); });
}

}  // namespace tavix
