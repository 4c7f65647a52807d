#include "picture/gif_picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace tavix {
namespace {

// A byte of two pixels, the first in its high nibble, as giflib's one pixel a byte.
std::array<std::array<GifPixelType, 2>, 256> MakePixelPairs() {
  std::array<std::array<GifPixelType, 2>, 256> pairs{};
  for (std::size_t b = 0; b < pairs.size(); ++b)
    pairs[b] = {static_cast<GifPixelType>(b >> 4), static_cast<GifPixelType>(b & 15)};
  return pairs;
}

const std::array<std::array<GifPixelType, 2>, 256> kPixelPairs = MakePixelPairs();

}  // namespace

std::uint64_t GifPicture::MostLines(const ConsoleFont& font, const PngShape& shape) {
  // The rows whose height rounds to no more than GIF's side once scaled.
  const std::uint64_t most = kMostPixels / static_cast<std::uint64_t>(std::max(shape.scale, 1));
  return ((2 * most + 1) * shape.stretchDen - 1) / (2 * static_cast<std::uint64_t>(font.height) * shape.stretchNum);
}

int GifPicture::MostColumns(const ConsoleFont& font, const PngShape& shape) {
  const auto cell = static_cast<std::uint64_t>(font.width + (shape.ninthColumn && font.width == 8 ? 1 : 0));
  return static_cast<int>(kMostPixels / (cell * static_cast<std::uint64_t>(std::max(shape.scale, 1))));
}

int GifPicture::OnWrite(GifFileType* gif, const unsigned char* data, int size) {
  auto* self = static_cast<GifPicture*>(gif->UserData);
  // Once failed (the trailer that closing writes), nothing more goes out.
  if (self->failed_) return 0;
  if (!self->out_(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)))) {
    self->failed_ = true;
    return 0;
  }
  return size;
}

GifPicture::GifPicture(const ConsoleFont& font, const PngShape& shape, int columns, std::uint64_t lines, bool loop,
                       PictureSink out)
    : font_(font),
      shape_(shape),
      columns_(columns),
      cellWidth_(font.width + (shape.ninthColumn && font.width == 8 ? 1 : 0)),
      lines_(lines),
      out_(std::move(out)) {
  shape_.ninthColumn = cellWidth_ != font.width;
  if (lines == 0 || columns <= 0 || shape.stretchNum == 0 || shape.stretchDen == 0 || shape.scale < 1 ||
      shape.scale > ScaleStep::kMostFactor || lines > MostLines(font, shape) || columns > MostColumns(font, shape_)) {
    failed_ = true;
    return;
  }
  width_ = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(cellWidth_);
  const std::uint64_t glyphRows = lines * static_cast<std::uint64_t>(font.height);
  height_ = std::max<std::uint64_t>(1, (2 * glyphRows * shape.stretchNum + shape.stretchDen) / (2 * shape.stretchDen));
  pens_.resize(static_cast<std::size_t>(columns));
  nibbles_.resize((width_ + 1) / 2 + 1);
  pixels_.resize(width_);
  if (shape.scale > 1) {
    scaled_.emplace(shape.scale, [this](std::span<const std::uint8_t> row) {
      // giflib masks the pixels of a line in place.
      wide_.assign(row.begin(), row.end());
      return EGifPutLine(gif_, wide_.data(), static_cast<int>(wide_.size())) != GIF_ERROR;
    });
  }
  const auto scale = static_cast<std::uint64_t>(shape.scale);
  int error = 0;
  gif_ = EGifOpen(this, OnWrite, &error);
  if (gif_ == nullptr) {
    failed_ = true;
    return;
  }
  EGifSetGifVersion(gif_, true);
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = VgaColour(i);
    colours[i] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                  static_cast<GifByteType>(rgb)};
  }
  ColorMapObject* map = GifMakeMapObject(16, colours);
  if (map == nullptr || EGifPutScreenDesc(gif_, static_cast<int>(width_ * scale), static_cast<int>(height_ * scale), 4,
                                          0, map) == GIF_ERROR)
    failed_ = true;
  GifFreeMapObject(map);
  if (failed_ || !loop) return;
  // Netscape's application block: a loop count of 0, for ever.
  static const GifByteType kLoop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    failed_ = true;
}

GifPicture::~GifPicture() {
  if (gif_ == nullptr) return;
  failed_ = true;  // an unfinished picture writes no trailer
  int error = 0;
  EGifCloseFile(gif_, &error);
}

std::uint64_t GifPicture::PixelRow(std::uint64_t row) const {
  const std::uint64_t glyphRow = row * static_cast<std::uint64_t>(font_.height);
  return std::min(height_, (glyphRow * shape_.stretchNum + shape_.stretchDen - 1) / shape_.stretchDen);
}

bool GifPicture::Frame(const CellRect& rect, std::uint64_t delay, const Rows& rows, const Pens& pens) {
  if (failed_ || rect.Empty() || rect.top < 0 || rect.left < 0 || rect.right > columns_ ||
      static_cast<std::uint64_t>(rect.bottom) > lines_)
    return failed_ = true, false;
  std::uint64_t top = PixelRow(static_cast<std::uint64_t>(rect.top));
  std::uint64_t bottom = PixelRow(static_cast<std::uint64_t>(rect.bottom));
  if (bottom == top) {
    top = std::min(top, height_ - 1);
    bottom = top + 1;
  }
  const auto x = static_cast<std::uint64_t>(rect.left) * static_cast<std::uint64_t>(cellWidth_);
  const auto width = static_cast<std::uint64_t>(rect.right - rect.left) * static_cast<std::uint64_t>(cellWidth_);
  if (!Image(x, top, width, bottom - top, std::min(delay, kMostDelay), rect, rows, pens)) return false;
  // The rest of a long delay: frames that draw the first pixel again.
  for (delay -= std::min(delay, kMostDelay); delay > 0; delay -= std::min(delay, kMostDelay))
    if (!Image(x, top, 1, 1, std::min(delay, kMostDelay), rect, rows, pens)) return false;
  return true;
}

bool GifPicture::Image(std::uint64_t x, std::uint64_t y, std::uint64_t width, std::uint64_t height, std::uint64_t delay,
                       const CellRect& cells, const Rows& rows, const Pens& pens) {
  const GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(delay), NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  // The image's place and size in the scaled picture; its rows are drawn unscaled and scaled
  // as they go.
  const auto scale = static_cast<std::uint64_t>(shape_.scale);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, static_cast<int>(x * scale), static_cast<int>(y * scale), static_cast<int>(width * scale),
                       static_cast<int>(height * scale), false, nullptr) == GIF_ERROR)
    return failed_ = true, false;
  const int left = cells.left;
  const int right = std::min(cells.right, left + static_cast<int>((width + static_cast<std::uint64_t>(cellWidth_) - 1) /
                                                                  static_cast<std::uint64_t>(cellWidth_)));
  const auto count = static_cast<std::size_t>(right - left);
  const std::span<CellPen> rowPens(pens_.data(), count);
  std::int64_t shown = -1;  // the cell row whose pens are in rowPens
  std::span<const std::uint8_t> cellsOfRow;
  for (std::uint64_t py = y; py < y + height; ++py) {
    const std::uint64_t glyphRow = py * shape_.stretchDen / shape_.stretchNum;
    const auto row = static_cast<std::int64_t>(glyphRow / static_cast<std::uint64_t>(font_.height));
    if (row != shown) {
      cellsOfRow = rows(static_cast<int>(row)).subspan(static_cast<std::size_t>(left) * 2, count * 2);
      for (std::size_t i = 0; i < count; ++i) rowPens[i] = pens[cellsOfRow[i * 2 + 1]];
      shown = row;
    }
    DrawGlyphRow(font_, shape_.ninthColumn, cellsOfRow, rowPens,
                 static_cast<int>(glyphRow % static_cast<std::uint64_t>(font_.height)), nibbles_.data());
    for (std::uint64_t i = 0; i + 1 < width; i += 2) std::memcpy(&pixels_[i], kPixelPairs[nibbles_[i / 2]].data(), 2);
    if (width % 2 != 0) pixels_[width - 1] = static_cast<GifPixelType>(nibbles_[width / 2] >> 4);
    const bool put = scaled_ ? scaled_->Row(std::span<const std::uint8_t>(pixels_.data(), width))
                             : EGifPutLine(gif_, pixels_.data(), static_cast<int>(width)) != GIF_ERROR;
    if (!put) return failed_ = true, false;
  }
  return !failed_;
}

bool GifPicture::Finish() {
  if (gif_ == nullptr) return false;
  // Closing frees the writer whatever becomes of the trailer it writes.
  const bool whole = !failed_;
  int error = 0;
  const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
  gif_ = nullptr;
  return whole && closed && !failed_;
}

}  // namespace tavix
