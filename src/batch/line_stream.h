#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "batch/ascii_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavix {

namespace line_scan {

#if defined(__SSE2__)
inline unsigned SpecialMask(const char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i hit =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_setzero_si128())),
                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\x1a')));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

#if defined(__SSE2__)
// SpecialMask with "@" too, for scans that convert codes on the way.
inline unsigned SpecialOrAtMask(__m128i v) {
  const __m128i hit =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_setzero_si128())),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\x1a')), _mm_cmpeq_epi8(v, _mm_set1_epi8('@'))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The next CR, zero or 1Ah, or `end`. With kPadded, 16 bytes past `end` may be read.
template <bool kPadded = false>
inline const char* FindSpecial(const char* p, const char* const end) {
#if defined(__SSE2__)
  if constexpr (kPadded) {
    for (;; p += 16) {
      unsigned mask = SpecialMask(p);
      const std::ptrdiff_t left = end - p;
      if (left <= 16) mask |= 1u << left;  // the end stops the scan as a stop byte would
      if (mask != 0) return p + __builtin_ctz(mask);
    }
  }
  if (end - p >= 16) {
    for (; end - p > 16; p += 16)
      if (const unsigned mask = SpecialMask(p); mask != 0) return p + __builtin_ctz(mask);
    // The last bytes in a window that ends with them, overlapping the bytes already seen.
    const char* const window = end - 16;
    const unsigned mask = SpecialMask(window) >> (p - window);
    return mask != 0 ? p + __builtin_ctz(mask) : end;
  }
#endif
  for (; p < end; ++p)
    if (*p == '\r' || *p == '\0' || *p == '\x1a') return p;
  return end;
}

}  // namespace line_scan

// Cuts a display file into its lines as the viewer's document does (CR ends a line, the
// byte after every CR is skipped, trailing zeros and one 1Ah before them are not text, and
// the line count of the file decides how many lines there are), but in one pass over the
// bytes and in constant memory, so files and lines of any size can be converted.
//
// The sink has LineData(std::string_view), a part of the current line, and LineEnd(); they
// are called directly, since a line may be a few bytes and there are millions of them. A
// piece may be read as far past its end as the fed bytes may (kSlack at least); with
// kPadded, the fed bytes may be read kSlack bytes past their end.
//
// A padded stream whose sink converts codes as it goes (Converter(), an output Cursor(),
// SetCursor and EndLineAt, the converter's line end and CR LF written at a place) cuts lines
// and converts in one scan; see Fused.
template <typename Sink, bool kPadded = false>
class LineStream {
 public:
  explicit LineStream(Sink& sink) : sink_(sink) {
    if constexpr (kFused)
      if (!sink.Converter().Ansi()) asciiBlocks_ = line_scan::AsciiBlocksKernel();
  }
  static constexpr std::size_t kSlack = 16;

  void Feed(std::string_view bytes) {
    if (bytes.empty()) return;
    // Only the last two raw bytes matter for the final line count.
    for (char c : bytes.substr(bytes.size() - (bytes.size() < 2 ? bytes.size() : 2))) {
      lastButOneWasCr_ = lastWasCr_;
      lastWasCr_ = c == '\r';
      lastWasLf_ = c == '\n';
    }
    size_ += bytes.size();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      if (skipNext_ || heldEof_ || heldZeros_ != 0) {
        p = Settle(p);
        continue;
      }
      if constexpr (kFused) {
        p = Fused(p, end);
        if (p == end) break;
      }
      const char* q = line_scan::FindSpecial<kPadded>(p, end);
      if (q > p) sink_.LineData(std::string_view(p, static_cast<std::size_t>(q - p)));
      if (q == end) break;
      p = q;
      if (*p == '\r') {
        EndLine();
        // Mostly an LF, dropped here without the held-byte rules that only stop bytes need.
        if (end - p >= 2 && !IsStop(p[1])) {
          p += 2;
          continue;
        }
        skipNext_ = true;
        if (++p < end) p = Settle(p);
        continue;
      }
      p = Settle(p);  // a zero or a mark
    }
  }

  // The file has ended: the held-back tail is settled and the last line ends.
  void Finish() {
    if (size_ == 0) return;
    // An all-zero file keeps its first byte as text, as the document's text end does.
    static constexpr char kZero[1 + kSlack] = {};
    if (!heldEof_ && heldZeros_ == size_) HeldText(std::string_view(kZero, 1));
    // The line after the last CR exists unless the file ends with CR or CR LF.
    const bool endsWithLineEnd = lastWasCr_ || (lastWasLf_ && lastButOneWasCr_ && size_ >= 2);
    if (!endsWithLineEnd) EndLine();
    heldEof_ = false;
    heldZeros_ = 0;
  }

 private:
  static constexpr bool kFused = kPadded && requires(Sink & s, char* at) {
    s.Converter();
    s.SetCursor(s.EndLineAt(s.Cursor()));
  };

#if defined(__SSE2__)
  // Runs, codes and line ends while nothing is held back, in one pass that stores whole blocks
  // and takes every stop in a block from one mask. It takes only what is plainly the same as
  // the general rules: text, an "@" with a byte after it that is not "X", a whole "@X" code
  // with two digits, and a CR with a byte after it that is no stop (that byte is dropped).
  // It returns at anything else (a zero, a mark, other CRs and "@"s) for them, or at `end`.
  // Where codes are dropped, the block scan takes most blocks first, and this the blocks it
  // stops at.
  const char* Fused(const char* p, const char* const end) {
    auto& converter = sink_.Converter();
    if (converter.Holding()) return p;
    char* out = sink_.Cursor();
    for (;;) {
      if (asciiBlocks_ != nullptr) p = asciiBlocks_(p, end, out);
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      unsigned mask = line_scan::SpecialOrAtMask(v);
      const std::ptrdiff_t left = end - p;
      if (left <= 16) mask |= 1u << left;  // the end stops the scan as a stop byte would
      if (mask == 0) {
        p += 16;
        out += 16;
        continue;
      }
      const char* const base = p;
      do {
        const char* const q = base + __builtin_ctz(mask);
        // The block's bytes before q, again from p on, since the output may have moved; cheaper
        // than a branch on whether it has.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        out += q - p;
        p = q;
        if (q == end) break;
        if (*q == '@' && end - q >= 2 && q[1] != 'X') {
          ++out;  // stored with the block
          ++p;
        } else if (*q == '@' && end - q >= 4 && converter.TakeCode(out, q)) {
          p += 4;
        } else if (*q == '\r' && end - q >= 2 && !IsStop(q[1])) {
          out = sink_.EndLineAt(out);
          p += 2;
        } else {
          break;
        }
        mask &= ~0u << (p - base);  // at most 19 bytes on, so the shift is defined
      } while (mask != 0);
      if (mask != 0) break;
    }
    sink_.SetCursor(out);
    return p;
  }
#else
  const char* Fused(const char* p, const char*) { return p; }
#endif

  static bool IsStop(char c) { return c == '\r' || c == '\0' || c == '\x1a'; }

  // One byte that is held back, follows held bytes, or follows a CR. Returns where the next is.
  const char* Settle(const char* p) {
    const char c = *p++;
    if (c == '\0') {
      ++heldZeros_;
      return p;
    }
    if (c == '\x1a') {
      ReleaseHeld();  // a mark after a mark or after zeros makes those text
      heldEof_ = true;
      return p;
    }
    ReleaseHeld();  // what was held back is text after all, since text follows it
    if (skipNext_) {
      // The byte after a CR belongs to no line, unless it is a CR itself.
      skipNext_ = false;
      if (c != '\r') return p;
    }
    return p - 1;  // plain text or a CR, taken as usual
  }

  void ReleaseHeld() {
    if (!heldEof_ && heldZeros_ == 0) return;
    static constexpr char kMark[1 + kSlack] = "\x1a";
    if (heldEof_) HeldText(std::string_view(kMark, 1));
    static constexpr char kZeros[1024 + kSlack] = {};
    while (heldZeros_ > 0) {
      const std::size_t most = sizeof kZeros - kSlack;
      const std::size_t n = heldZeros_ < most ? static_cast<std::size_t>(heldZeros_) : most;
      HeldText(std::string_view(kZeros, n));
      heldZeros_ -= n;
    }
    heldEof_ = false;
  }

  // Zeros or a mark that turned out to be text: neither a CR nor a stop byte.
  void HeldText(std::string_view bytes) {
    if (skipNext_) {
      skipNext_ = false;
      bytes.remove_prefix(1);
    }
    if (!bytes.empty()) sink_.LineData(bytes);
  }

  void EndLine() { sink_.LineEnd(); }

  Sink& sink_;
  // Where the sink drops codes and ends lines with CR LF, most blocks go through this.
  line_scan::AsciiBlocks asciiBlocks_ = nullptr;
  std::uint64_t size_ = 0;
  // A suffix that may still turn out not to be text: zeros, or one 1Ah and zeros.
  bool heldEof_ = false;
  std::uint64_t heldZeros_ = 0;
  bool skipNext_ = false;   // the byte after a CR belongs to no line
  bool lastWasCr_ = false;  // the last two raw bytes, for the final line-count rule
  bool lastButOneWasCr_ = false;
  bool lastWasLf_ = false;
};

}  // namespace tavix
