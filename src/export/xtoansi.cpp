#include "export/xtoansi.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavix {

namespace xtoansi_detail {
// ANSI colour digits in PC colour order (blue is 1 on the PC, 4 in ANSI).
constexpr std::array<char, 8> kAnsiColour = {'0', '4', '2', '6', '1', '5', '3', '7'};

const std::array<Sgr, 512> kSgr = [] {
  std::array<Sgr, 512> table{};
  for (unsigned i = 0; i < table.size(); ++i) {
    const bool blinking = i >= 256;
    const int b = static_cast<int>(i >> 4 & 15), f = static_cast<int>(i & 15);
    // The head leaves the terminal with exactly this code's blink and intensity: blink and
    // bold are only ever turned off by a reset.
    std::string_view head;
    if (b >= 8)
      head = f >= 8 ? "5;1" : "0;5";
    else if (blinking)
      head = f >= 8 ? "0;1" : "0;0";
    else
      head = f >= 8 ? "1" : "0";
    Sgr& s = table[i];
    auto put = [&s](char c) { s.bytes[s.size++] = c; };
    put('\x1B');
    put('[');
    for (char c : head) put(c);
    for (char c : {';', '3', kAnsiColour[static_cast<std::size_t>(f & 7)], ';', '4',
                   kAnsiColour[static_cast<std::size_t>(b & 7)], 'm'})
      put(c);
  }
  return table;
}();
}  // namespace xtoansi_detail

namespace {

// Copies the bytes before the next "@" and returns where that "@" is, or `end`; `out` moves
// past the copy. Blocks of 16 bytes are stored whole, so up to 15 bytes past the copy may be
// written, never past the place of `end`. With kPadded, bytes past `end` may be read and up
// to 16 bytes past the copy written, whatever the length.
template <bool kPadded>
const char* CopyToAt(char*& out, const char* p, const char* const end) {
#if defined(__SSE2__)
  if constexpr (kPadded) {
    const __m128i at = _mm_set1_epi8('@');
    for (;; p += 16, out += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, at)));
      const std::ptrdiff_t left = end - p;
      if (left <= 16) mask |= 1u << left;  // the end stops the copy as an "@" would
      if (mask != 0) {
        const int n = __builtin_ctz(mask);
        out += n;
        return p + n;
      }
    }
  }
  if (end - p >= 16) {
    const __m128i at = _mm_set1_epi8('@');
    for (; end - p > 16; p += 16, out += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, at))); mask != 0) {
        const int n = __builtin_ctz(mask);
        out += n;
        return p + n;
      }
    }
    // The last block ends with the piece and overlaps what is copied already, with the same bytes.
    const std::ptrdiff_t back = 16 - (end - p);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out - back), v);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, at))) >> back;
    const std::ptrdiff_t n = mask != 0 ? __builtin_ctz(mask) : end - p;
    out += n;
    return p + n;
  }
#endif
  while (p < end && *p != '@') *out++ = *p++;
  return p;
}

}  // namespace

char* LineConverter::ReleaseHeld(char* out) {
  std::memcpy(out, held_, heldCount_);
  out += heldCount_;
  heldCount_ = 0;
  return out;
}

char* LineConverter::Feed(char* out, std::string_view piece) { return FeedIn<false>(out, piece); }

char* LineConverter::FeedPadded(char* out, std::string_view piece) { return FeedIn<true>(out, piece); }

template <bool kPadded>
char* LineConverter::FeedIn(char* out, std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  while (p < end) {
    if (heldCount_ == 0) {
      const char* a = CopyToAt<kPadded>(out, p, end);
      p = a;
      if (a == end) break;
      if (end - a >= 4) {
        // The whole code is in this piece.
        if (a[1] != 'X') {
          *out++ = '@';
          ++p;
          continue;
        }
        const int b = CodeDigitValue(a[2]), f = CodeDigitValue(a[3]);
        if (b >= 0 && f >= 0) {
          out = Code(out, b, f);
          p += 4;
        } else {
          // Not a code; the search goes on after its "@", and neither X nor a digit starts one.
          out = Code(out, -1, -1);
          *out++ = '@';
          *out++ = 'X';
          p += 2;
        }
        continue;
      }
      held_[heldCount_++] = '@';
      ++p;
      continue;
    }
    const char c = *p;
    if (heldCount_ == 1) {
      if (c == 'X') {
        held_[heldCount_++] = c;
        ++p;
      } else {
        out = ReleaseHeld(out);  // this byte may begin a code itself: looked at again
      }
      continue;
    }
    const int digit = CodeDigitValue(c);
    if (digit < 0) {
      out = Code(out, -1, -1);
      out = ReleaseHeld(out);
      continue;
    }
    if (heldCount_ == 2) {
      held_[heldCount_++] = c;
    } else {
      heldCount_ = 0;
      out = Code(out, CodeDigitValue(held_[2]), digit);
    }
    ++p;
  }
  return out;
}

char* LineConverter::EndHeld(char* out) {
  if (heldCount_ == 1) return ReleaseHeld(out);
  const int b = heldCount_ == 3 ? CodeDigitValue(held_[2]) : 0;
  heldCount_ = 0;
  return Code(out, b, 0);
}

void LineConverter::Feed(std::string& out, std::string_view piece) {
  const std::size_t old = out.size();
  out.resize(old + Room(piece.size()));
  out.resize(static_cast<std::size_t>(Feed(out.data() + old, piece) - out.data()));
}

void LineConverter::EndLine(std::string& out) {
  const std::size_t old = out.size();
  out.resize(old + Room(0));
  out.resize(static_cast<std::size_t>(EndLine(out.data() + old) - out.data()));
}

void AppendConverted(std::string& out, std::string_view line, int mode) {
  LineConverter converter(mode);
  converter.Feed(out, line);
  converter.EndLine(out);
}

void XTOANSI(std::string& line, int mode) {
  if (line.find("@X") == std::string::npos) return;
  std::string out;
  out.reserve(line.size() + line.size() / 2);
  AppendConverted(out, line, mode);
  line.swap(out);
}

}  // namespace tavix
