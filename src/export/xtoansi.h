#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/code_digits.h"

namespace tavix {

// Export modes: ANSI turns colour codes into SGR sequences; any other value drops them.
inline constexpr int kExportAnsi = -1;
inline constexpr int kExportAscii = 0;

// Converts the "@X" colour codes of one line in place, as the first line of a document:
// the receiving terminal is taken not to blink before it. Later lines of a document go
// through one LineConverter, which carries the blink from line to line.
void XTOANSI(std::string& line, int mode);

// The same conversion appended to `out`, so that many lines can share one buffer.
void AppendConverted(std::string& out, std::string_view line, int mode);

namespace xtoansi_detail {
// The SGR sequence of each code, sent to a terminal that blinks (the upper half) or not;
// the bytes are padded to 16 so that one store writes any of them.
struct Sgr {
  char bytes[16];
  std::uint8_t size;
};
extern const std::array<Sgr, 512> kSgr;
}  // namespace xtoansi_detail

// The conversion of a document's lines, each given in pieces of any size, for lines too
// long to hold. A code cut by a piece boundary is held back (at most three bytes) until its
// end is seen. Whether the receiving terminal blinks is carried from line to line, so one
// converter serves one document from its first line to its last.
class LineConverter {
 public:
  explicit LineConverter(int mode) : ansi_(mode == kExportAnsi) {}
  // The room the output must have for a piece of n bytes (or, with 0, for EndLine).
  static constexpr std::size_t Room(std::size_t n) { return 3 * n + 16; }
  // Each writes at `out` and returns the end of what it wrote.
  char* Feed(char* out, std::string_view piece);
  // Feed for a piece whose buffer may be read kReadSlack bytes past its end, so that short
  // runs are copied in whole blocks too.
  static constexpr std::size_t kReadSlack = 16;
  char* FeedPadded(char* out, std::string_view piece);
  // The line has ended: a code left open at its end takes "0" for its missing digits.
  char* EndLine(char* out) {
    if (heldCount_ != 0) out = EndHeld(out);
    return out;
  }

  void Feed(std::string& out, std::string_view piece);
  void EndLine(std::string& out);

  bool Ansi() const { return ansi_; }
  // Whether part of a code is held back from the last piece.
  bool Holding() const { return heldCount_ != 0; }
  // For a scan that finds codes itself: "@X" and two more bytes at `at`, in a piece being fed
  // while nothing is held. Converts them when both are digits, as Feed would; false if not.
  bool TakeCode(char*& out, const char* at) {
    const int b = CodeDigitValue(at[2]), f = CodeDigitValue(at[3]);
    if ((b | f) < 0) return false;
    out = Code(out, b, f);
    return true;
  }

 private:
  template <bool kPadded>
  char* FeedIn(char* out, std::string_view piece);
  // A code with digits b and f; with b < 0 a failed "@X", which is text and changes nothing.
  char* Code(char* out, int b, int f) {
    if (b < 0 || !ansi_) return out;
    const xtoansi_detail::Sgr& s = xtoansi_detail::kSgr[(blinking_ ? 256u : 0u) | static_cast<unsigned>(b << 4 | f)];
    blinking_ = b >= 8;
    std::memcpy(out, s.bytes, sizeof s.bytes);
    return out + s.size;
  }
  char* ReleaseHeld(char* out);
  char* EndHeld(char* out);

  bool ansi_;
  bool blinking_ = false;  // the terminal blinks: the last valid code had background 8 to F
  char held_[3] = {};
  std::uint8_t heldCount_ = 0;  // "@", "@X" or "@X" and the background digit
};

}  // namespace tavix
