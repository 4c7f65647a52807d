#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "canvas/canvas.h"
#include "canvas/canvas_terminal.h"

namespace tavix {

// How a file is to be drawn, from its SAUCE record or the caller (see OptionsFor).
struct DecodeOptions {
  int width = Canvas::kDefaultWidth;  // XBin's header gives its own
  bool ice = false;                   // bit 7 of an attribute is a bright background
  // Every line of the file ends with LF alone (its CRs lost to Unix tools): each LF starts a
  // new line, where in any other file it goes one row down in its column.
  bool lfLines = false;
};

// A dialect's reader: bytes in, a canvas out, as a caller's ANSI-BBS terminal would show them.
// It streams: Feed takes the file in pieces split anywhere, and any split draws the same
// canvas; Finish ends the input. Errors are values: a refusal (the canvas's row limit, an
// XBin header that cannot be read) stops the decoding, the canvas keeping what came before,
// and Message() says why; a remark says what was odd in a file that could be read.
class Decoder {
 public:
  virtual ~Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  virtual void Feed(std::string_view bytes) = 0;
  // The end of a line that the caller cut out of the file by its own rules (the view's
  // PCBoard lines): the line's CR LF. Pending codes of the line are settled first.
  virtual void EndLine() { term_.NewLine(); }
  virtual void Finish() {}

  const Canvas& canvas() const { return canvas_; }
  // The rows written since asked last (Canvas::TakeWritten), for a reader showing the
  // canvas as its bytes come.
  Canvas::Written TakeWritten() { return canvas_.TakeWritten(); }
  // Hands over the rows above the cursor's, then drops them: for a reader that cannot move
  // back up (PCBoard's lines without ANSI sequences, plain text), they are done, and a file of
  // any length is drawn in the memory of a few rows.
  template <typename Take>
  void TakeRowsAbove(Take take) {
    const int done = std::min(term_.Row(), canvas_.Rows());
    for (int r = 0; r < done; ++r) take(std::as_const(canvas_).Row(r));
    term_.DropRowsAbove();
  }
  // The canvas, moved out; the decoder is left with an empty one of the same width.
  Canvas TakeCanvas() {
    Canvas out = std::move(canvas_);
    canvas_ = Canvas(out.Width());
    return out;
  }
  bool Refused() const { return term_.Refused() || !error_.empty(); }
  // Why it was refused, else a remark on the file, else empty.
  const std::string& Message() const { return term_.Refused() ? term_.Error() : !error_.empty() ? error_ : remark_; }

 protected:
  explicit Decoder(const DecodeOptions& options) : canvas_(options.width), term_(canvas_) {
    canvas_.SetIce(options.ice);
  }
  bool Stopped() const { return Refused(); }
  void Refuse(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }
  void Remark(std::string message) {
    if (remark_.empty()) remark_ = std::move(message);
  }

  Canvas canvas_;
  CanvasTerminal term_;

 private:
  std::string error_;
  std::string remark_;
};

// A set of byte values, for the tables of the decoders.
using ByteSet = std::array<bool, 256>;
constexpr ByteSet MakeByteSet(std::string_view bytes) {
  ByteSet set{};
  for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}

}  // namespace tavix
