#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

// Export modes: ANSI turns colour codes into SGR sequences; any other value drops them.
inline constexpr int kExportAnsi = -1;
inline constexpr int kExportAscii = 0;

// Converts the "@X" colour codes of one line in place.
void XTOANSI(std::string& line, int mode);

// The same conversion appended to `out`, so that many lines can share one buffer.
void AppendConverted(std::string& out, std::string_view line, int mode);

// The conversion of one line given in pieces of any size, for lines too long to hold. A
// code cut by a piece boundary is held back (at most three bytes) until its end is seen.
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
    if (heldCount_ != 0) out = EndHeld(out);  // may still carry the blink's reset
    blinked_ = false;
    return out;
  }

  void Feed(std::string& out, std::string_view piece);
  void EndLine(std::string& out);

 private:
  template <bool kPadded>
  char* FeedIn(char* out, std::string_view piece);
  char* Code(char* out, int b, int f);
  char* ReleaseHeld(char* out);
  char* EndHeld(char* out);

  bool ansi_;
  bool blinked_ = false;  // the last "@X" found was a blinking code
  char held_[3] = {};
  std::uint8_t heldCount_ = 0;  // "@", "@X" or "@X" and the background digit
};

}  // namespace tavix
