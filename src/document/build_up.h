#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "canvas/canvas.h"
#include "dialects/decoder.h"
#include "document/document.h"
#include "document/line_canvas.h"
#include "text/macros.h"

namespace tavix {

// A modem of `baud` bits a second carries baud / 10 bytes a second: 8 data bits between a
// start and a stop bit. The bytes that have arrived by `time`, and the time `bytes` take.
inline constexpr int kLeastBaud = 300, kMostBaud = 115200;
// The speed of "--baud N": N in decimal digits, from kLeastBaud to kMostBaud; none otherwise.
std::optional<int> BaudNamed(std::string_view text);
// "300 to 115200", for messages.
std::string BaudRange();
std::uint64_t BytesBy(std::chrono::nanoseconds time, int baud);
std::chrono::nanoseconds TimeOf(std::uint64_t bytes, int baud);

// A document as it built up on a caller's screen while its bytes arrived: its canvas after
// each prefix of Content(), drawn as the document draws it (its dialect's reader fed the bytes
// as they come, or a PCBoard file's or plain text's lines, each line's text fed in step with
// its bytes and ended when its line end has come), or for a document without a canvas as the
// batch modes draw its lines (in mono with `mono`). The document must outlive it.
class BuildUp {
 public:
  BuildUp(const Document& doc, const MacroRules& macros, bool mono = false);
  ~BuildUp();
  BuildUp(const BuildUp&) = delete;
  BuildUp& operator=(const BuildUp&) = delete;

  // The bytes to come: the document's before its SAUCE record.
  std::uint64_t Length() const { return length_; }
  std::uint64_t Arrived() const { return arrived_; }
  bool Done() const { return arrived_ == length_; }
  // Takes the bytes up to `bytes` (at most Length(); fewer than have arrived changes nothing).
  // Once all have come, the canvas is the document's whole drawing.
  void ArriveTo(std::uint64_t bytes);

  const Canvas& canvas() const;
  // Whether the reader refused the rest (the canvas's row limit), and why.
  bool Refused() const;
  const std::string& Message() const;
  // The rows that may differ from what they were at the last call: those written, and those
  // the canvas gained or lost since.
  Canvas::Written TakeChanged();

 private:
  void FeedLines(std::uint64_t to);

  const Document& doc_;
  std::uint64_t length_;
  std::uint64_t arrived_ = 0;
  int rows_ = 0;                        // the canvas's rows at the last TakeChanged
  std::unique_ptr<Decoder> decoder_;    // a reader of the whole content,
  std::unique_ptr<LineCanvas> lines_;   // or of the document's lines:
  std::int64_t line_ = 1;               // the line arriving,
  std::uint64_t first_ = 0, text_ = 0;  // where its text lies,
  std::uint64_t end_ = 0;               // where the next line starts,
  std::string prepared_;                // its text as drawn,
  std::size_t fed_ = 0;                 // how much of that is drawn,
  bool started_ = false;                // once it is prepared
};

}  // namespace tavix
