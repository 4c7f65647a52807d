#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "dialects/decoder.h"
#include "dialects/registry.h"
#include "text/sauce_record.h"

namespace tavix {

// A cell of a canvas: its row and column, from 0.
struct CellPlace {
  int row = 0, col = 0;
  auto operator<=>(const CellPlace&) const = default;
};

struct EncodeOptions {
  // Write the nearest canvas the dialect holds where it cannot hold this one; the loss is
  // still reported, for the caller to warn of.
  bool lossy = false;
  // Cells, in order, whose character is written as it stands even where with what follows it
  // it reads as a code or a macro: where a PCBoard file's own macros stand, to be kept.
  std::vector<CellPlace> kept{};
};

// The first thing of a canvas that a dialect cannot hold.
struct Loss {
  enum class Kind {
    kCharacter,         // a character its reader takes for a control
    kColour,            // plain text has none
    kBrightBackground,  // an iCE canvas's bit 7, where the dialect's record cannot say iCE
    kWidth,             // BinaryText's widths are even, 2 to 510 columns
    kRows,              // XBin's height is 16-bit
    kPalette,           // a file's own palette or font: only XBin holds them
    kFont,
    kDialect,  // no encoder (WWIV, Celerity)
  };
  Kind kind;
  int row = 0, col = 0;  // 1-based; 0 where it is no one cell's
  std::string what;      // "the character 1Bh, which its reader takes for a control"
};

// What an encoding says besides its bytes.
struct EncodeReport {
  std::optional<Loss> loss;  // without lossy, nothing was written
  // The first row (1-based) that reaches the last column the full-screen view shows of a
  // line (PCBoard: column 80, where it shows its overflow mark). Written as it stands.
  std::optional<int> viewOverflowRow;
  // How a reader takes the bytes back: the width and iCE flag that the SAUCE record for
  // them (SauceFormatFor) states. Without that record the width is 80 (BinaryText 160).
  DecodeOptions readBack;
};

struct Encoded : EncodeReport {
  std::string bytes;
};

// Where the bytes go, a piece at a time.
using ByteSink = std::function<void(std::string_view)>;

// Whether Tavix writes `dialect` (all but WWIV and Celerity).
bool CanEncode(Dialect dialect);

// The canvas in `dialect`, exact: read back with its decoder and `readBack`, it draws the
// same canvas cell for cell. The first loss is found before anything is written; streamed
// in pieces of about 64 KB, in memory beyond the canvas that stays the same for any size.
EncodeReport EncodeTo(Dialect dialect, const Canvas& canvas, const EncodeOptions& options, const ByteSink& sink);
Encoded Encode(Dialect dialect, const Canvas& canvas, const EncodeOptions& options = {});

// The first thing of `canvas` that `dialect` cannot hold, row by row; none if it holds it all.
std::optional<Loss> FirstLoss(Dialect dialect, const Canvas& canvas);
// What reading the output of `canvas` back gives: the canvas itself where the dialect holds
// it, else the nearest it holds (what lossy writes: a look-alike for a control, grey on black
// for plain text, no bit 7 where bit 7 was a bright background that the dialect cannot say,
// a width made even or cut, rows cut). Only XBin keeps a palette and a font; elsewhere the
// VGA's own palette, and an iCE flag that no cell's bit 7 needs, go without a loss.
Canvas NearestHeld(Dialect dialect, const Canvas& canvas);

// How a reader takes the output of `canvas` back with the record SauceFormatFor gives.
DecodeOptions ReadBackFor(Dialect dialect, const Canvas& canvas);

// The SAUCE record's type, width, rows and iCE flag for the output of `canvas` (BuildSauce
// takes it, with the work of the input's record).
SauceFormat SauceFormatFor(Dialect dialect, const Canvas& canvas);

}  // namespace tavix
