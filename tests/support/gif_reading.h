#pragma once
#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/picture_reading.h"

namespace tavix::testing {

// One frame of a GIF as giflib reads it: where it draws, how long it shows, and the whole
// screen as it leaves it (8-bit RGB, row after row).
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = 0;     // hundredths of a second
  int disposal = 0;  // DISPOSE_DO_NOT and so on
  std::vector<std::uint8_t> screen;
};

struct GifRead {
  int width = 0, height = 0;
  bool loops = false;  // Netscape's block, looping for ever
  std::vector<GifFrame> frames;
  // The screen after frame `i`, as PixelDifferences reads pixels.
  PixelRows Rows(std::size_t i) const {
    return [this, i](PngSize& size, const PixelRow& row, std::string&) {
      size = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
      for (int y = 0; y < height; ++y)
        row(static_cast<std::uint32_t>(y), frames[i].screen.data() + static_cast<std::size_t>(y * width) * 3);
      return true;
    };
  }
  int TotalDelay() const {
    int total = 0;
    for (const GifFrame& f : frames) total += f.delay;
    return total;
  }
};

// The GIF at `path` decoded by giflib's reader, each frame laid over the screen the ones
// before it left; none, with `error`, when giflib cannot read it.
inline std::optional<GifRead> ReadGif(const std::filesystem::path& path, std::string& error) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) return error = "giflib cannot open " + path.string() + ": " + GifErrorString(code), std::nullopt;
  if (DGifSlurp(gif) != GIF_OK) {
    error = "giflib cannot read " + path.string() + ": " + GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return std::nullopt;
  }
  GifRead read;
  read.width = gif->SWidth;
  read.height = gif->SHeight;
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(read.width * read.height) * 3, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        read.loops = data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
      }
    }
    GifFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.delay = control.DelayTime;
      frame.disposal = control.DisposalMode;
    }
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const int sx = frame.left + x, sy = frame.top + y;
        if (sx >= read.width || sy >= read.height) continue;
        const int index = image.RasterBits[y * frame.width + x];
        const GifColorType c = map != nullptr && index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
        std::uint8_t* p = screen.data() + static_cast<std::size_t>(sy * read.width + sx) * 3;
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
      }
    frame.screen = screen;
    read.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &code);
  return read;
}

}  // namespace tavix::testing
