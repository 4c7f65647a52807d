#include "dialects/encoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dialects/code_encoder.h"
#include "dialects/detect.h"

namespace tavix {
namespace {

constexpr int kMostSauceLines = 65535;
constexpr std::uint8_t kBinaryText = 5;

std::string HexText(std::uint8_t byte) {
  char hex[2];
  HexByte(byte, hex);
  return std::string(hex, 2) + "h";
}

// 65535 as "65,535".
std::string Grouped(int n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

DecodeOptions ReadBack(Dialect dialect, const SauceFormat& format) {
  return OptionsFor(dialect, {true, format.dataType, format.fileType, format.tinfo1, format.ice ? 1 : 0});
}

}  // namespace

bool CanEncode(Dialect dialect) { return InfoOf(dialect).encoder != nullptr; }

std::optional<Loss> FirstLoss(Dialect dialect, const Canvas& canvas) {
  const DialectInfo& info = InfoOf(dialect);
  if (info.encoder == nullptr) return Loss{Loss::Kind::kDialect, 0, 0, "Tavix writes no " + std::string(info.title)};
  const Holds& h = info.encoder->holds;
  const std::string title(info.title);
  if (HeldWidth(h, canvas.Width()) != canvas.Width())
    return Loss{Loss::Kind::kWidth, 0, 0,
                "a width of " + std::to_string(canvas.Width()) + " columns, where " + title + " has " +
                    (h.widthStep == 2 ? "even widths" : "widths") + " up to " + std::to_string(h.mostWidth)};
  if (const auto& palette = canvas.Palette();
      palette && !(h.palette ? Writable(*palette) : *palette == CanvasPalette::Vga()))
    return Loss{Loss::Kind::kPalette, 0, 0, "the file's own palette, which only XBin holds"};
  if (const auto& font = canvas.Font(); font && !(h.palette && Writable(*font)))
    return Loss{Loss::Kind::kFont, 0, 0,
                "the file's own font, which only XBin holds (1 to 32 lines, 256 or 512 glyphs)"};

  std::array<bool, 256> badAttr{};
  for (int a = 0; a < 256; ++a)
    badAttr[static_cast<std::size_t>(a)] = (!h.colours && a != 0x07) || (canvas.Ice() && !h.ice && (a & 0x80) != 0);
  const int rows = std::min(canvas.Rows(), h.mostRows);
  for (int r = 0; r < rows; ++r) {
    const std::span<const Cell> row = canvas.Row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
#if defined(__SSE2__)
      // Eight cells at a time pass where none is a control, and their attributes are all
      // grey on black (plain text) or have no bit 7 (an iCE canvas, where bit 7 is lost).
      if (c % 8 == 0 && c + 8 <= row.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.data() + c));
        bool pass =
            _mm_movemask_epi8(_mm_cmplt_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(0x20))) == 0;
        if (!h.colours) {
          pass = pass && _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                                           _mm_set1_epi16(0x0700))) == 0xFFFF;
        } else if (canvas.Ice() && !h.ice) {
          pass = pass && (_mm_movemask_epi8(v) & 0xAAAA) == 0;
        }
        if (pass) {
          c += 7;
          continue;
        }
      }
#endif
      const Cell cell = row[c];
      if (h.chars[cell.ch] && !badAttr[cell.attr]) continue;
      const int col = static_cast<int>(c) + 1;
      if (!h.chars[cell.ch])
        return Loss{Loss::Kind::kCharacter, r + 1, col,
                    "the character " + HexText(cell.ch) + ", which the reader of " + title + " takes for a control"};
      if (!h.colours)
        return Loss{Loss::Kind::kColour, r + 1, col, "the colour " + HexText(cell.attr) + ": " + title + " has none"};
      return Loss{Loss::Kind::kBrightBackground, r + 1, col,
                  "a bright background (iCE colours), which " + title + " shows as blinking"};
    }
  }
  if (canvas.Rows() > h.mostRows)
    return Loss{Loss::Kind::kRows, h.mostRows + 1, 1,
                "more than " + Grouped(h.mostRows) + " rows, the most " + title + " holds"};
  return std::nullopt;
}

Canvas NearestHeld(Dialect dialect, const Canvas& canvas) {
  const DialectEncoder* e = InfoOf(dialect).encoder;
  if (e == nullptr) return canvas;
  EncodeSource source(canvas, e->holds, true);
  Canvas held(source.Width());
  held.Grow(source.Rows());
  for (int r = 0; r < source.Rows(); ++r) {
    const std::span<const Cell> row = source.Row(r);
    std::copy(row.begin(), row.end(), held.Row(r).begin());
  }
  held.SetIce(source.Ice());
  if (e->holds.palette) {
    if (canvas.Palette() && Writable(*canvas.Palette())) held.SetPalette(canvas.Palette());
    if (canvas.Font() && Writable(*canvas.Font())) held.SetFont(canvas.Font());
  }
  return held;
}

SauceFormat SauceFormatFor(Dialect dialect, const Canvas& canvas) {
  const DialectEncoder* e = InfoOf(dialect).encoder;
  if (e == nullptr) return {};
  const int width = HeldWidth(e->holds, canvas.Width());
  SauceFormat format;
  format.dataType = e->sauceDataType;
  format.ansiFlags = e->sauceFlags;
  format.ice = e->sauceFlags && canvas.Ice() && e->holds.ice;
  if (format.dataType == kBinaryText) {
    format.fileType = static_cast<std::uint8_t>(width / 2);
  } else {
    format.fileType = e->sauceFileType;
    format.tinfo1 = static_cast<std::uint16_t>(width);
    format.tinfo2 = static_cast<std::uint16_t>(std::min({canvas.Rows(), e->holds.mostRows, kMostSauceLines}));
  }
  return format;
}

DecodeOptions ReadBackFor(Dialect dialect, const Canvas& canvas) {
  return ReadBack(dialect, SauceFormatFor(dialect, canvas));
}

EncodeReport EncodeTo(Dialect dialect, const Canvas& canvas, const EncodeOptions& options, const ByteSink& sink) {
  EncodeReport report;
  report.loss = FirstLoss(dialect, canvas);
  const DialectEncoder* e = InfoOf(dialect).encoder;
  if (e == nullptr) return report;
  report.readBack = ReadBackFor(dialect, canvas);
  if (report.loss && !options.lossy) return report;
  EncodeSource source(canvas, e->holds, options.lossy, options.kept);
  EncodeOutput out(sink);
  if (const std::optional<int> row = e->write(source, out, e->viewColumns)) report.viewOverflowRow = *row + 1;
  out.Flush();
  return report;
}

Encoded Encode(Dialect dialect, const Canvas& canvas, const EncodeOptions& options) {
  Encoded encoded;
  const ByteSink sink = [&](std::string_view bytes) { encoded.bytes.append(bytes); };
  static_cast<EncodeReport&>(encoded) = EncodeTo(dialect, canvas, options, sink);
  return encoded;
}

}  // namespace tavix
