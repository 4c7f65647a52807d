#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "dialects/encoder.h"
#include "dialects/registry.h"
#include "text/macros.h"

namespace tavix::testing {

// The dialects Tavix writes.
inline constexpr Dialect kWritten[] = {Dialect::kPcboard,  Dialect::kAnsi, Dialect::kAvatar, Dialect::kWildcat,
                                       Dialect::kTelegard, Dialect::kPipe, Dialect::kCtrlA,  Dialect::kBin,
                                       Dialect::kXbin,     Dialect::kText};

// The bytes read back as a caller is shown them, with `options` (an output's readBack): a
// PCBoard file as the view reads one, a line at a time with its macros replaced first. Read
// whole instead, without the macros, it must draw the same: `whole` says whether it did.
struct ReadBackResult {
  Canvas canvas;
  bool whole = true;
};
inline ReadBackResult ReadBack(Dialect dialect, std::string_view bytes, const DecodeOptions& options) {
  Decoded whole = Decode(dialect, bytes, options);
  if (dialect != Dialect::kPcboard) return {std::move(whole.canvas), true};
  const std::unique_ptr<Decoder> decoder = MakeDecoder(dialect, options);
  MacroStates states;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
    std::string line(bytes.substr(at, end - at));
    SubstituteMacros(line, states, MacroDate{1994, 3, 17});
    decoder->Feed(line);
    if (end < bytes.size()) decoder->EndLine();
    at = end + 2;
  }
  decoder->Finish();
  Canvas lines = decoder->TakeCanvas();
  const bool same = lines == whole.canvas;
  return {std::move(lines), same};
}
inline ReadBackResult ReadBack(Dialect dialect, const Encoded& encoded) {
  return ReadBack(dialect, encoded.bytes, encoded.readBack);
}

// `canvas` less what no reader could see it lose: the VGA's own palette where the dialect has
// none, and an iCE flag that no cell's bit 7 needs where the dialect cannot state one.
inline Canvas Visible(Dialect dialect, Canvas canvas) {
  if (dialect != Dialect::kXbin && canvas.Palette() == CanvasPalette::Vga()) canvas.SetPalette(std::nullopt);
  const bool saysIce = dialect != Dialect::kPcboard && dialect != Dialect::kAvatar && dialect != Dialect::kText;
  bool bit7 = false;
  for (int r = 0; r < canvas.Rows() && !bit7; ++r)
    for (const Cell cell : canvas.Row(r)) bit7 = bit7 || (cell.attr & 0x80) != 0;
  if (!saysIce && !bit7) canvas.SetIce(false);
  return canvas;
}

// Where the codes of an output stand, as its writer writes them (attributes, moves, clears,
// escapes and repeats, not line ends): [begin, end) each. None in BinaryText, XBin and text.
inline std::vector<std::pair<std::size_t, std::size_t>> CodesOf(Dialect dialect, std::string_view b) {
  auto hex = [&](std::size_t i) {
    return i < b.size() && ((b[i] >= '0' && b[i] <= '9') || (b[i] >= 'A' && b[i] <= 'F'));
  };
  auto digit = [&](std::size_t i) { return i < b.size() && b[i] >= '0' && b[i] <= '9'; };
  std::vector<std::pair<std::size_t, std::size_t>> codes;
  for (std::size_t i = 0; i < b.size();) {
    std::size_t n = 0;
    switch (dialect) {
      case Dialect::kPcboard: n = b.substr(i, 2) == "@X" && hex(i + 2) && hex(i + 3) ? 4 : 0; break;
      case Dialect::kWildcat:
        n = b[i] == '@' && hex(i + 1) && hex(i + 2) && i + 3 < b.size() && b[i + 3] == '@' ? 4 : 0;
        break;
      case Dialect::kTelegard: n = b[i] == '`' && hex(i + 1) && hex(i + 2) ? 3 : 0; break;
      case Dialect::kPipe:
        n = b[i] == '|' && digit(i + 1) && digit(i + 2) && (b[i + 1] - '0') * 10 + (b[i + 2] - '0') <= 31 ? 3 : 0;
        break;
      case Dialect::kCtrlA: n = b[i] == '\x01' && i + 1 < b.size() ? 2 : 0; break;
      case Dialect::kAvatar:
        if (b[i] == '\x19') n = 3;
        if (b[i] == '\x16') n = i + 1 < b.size() && b[i + 1] == '\x01' ? 3 : 2;
        break;
      case Dialect::kAnsi:
        if (b.substr(i, 2) == "\x1b[") {
          n = 2;
          while (i + n < b.size() && (b[i + n] < 0x40 || b[i + n] > 0x7E)) ++n;
          ++n;
        }
        break;
      default: break;
    }
    if (n > 0) codes.emplace_back(i, std::min(i + n, b.size()));
    i += n > 0 ? n : 1;
  }
  return codes;
}

}  // namespace tavix::testing
