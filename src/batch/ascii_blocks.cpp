#include "batch/ascii_blocks.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavix::line_scan {

#if defined(__x86_64__)
namespace {

// For each 8-bit keep mask, the indices of the kept bytes in order and how many there are.
struct Compaction {
  std::array<std::uint64_t, 256> indices;
  std::array<std::uint8_t, 256> count;
};
constexpr Compaction kCompaction = [] {
  Compaction c{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned n = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (mask & (1u << bit)) c.indices[mask] |= static_cast<std::uint64_t>(bit) << (8 * n++);
    c.count[mask] = static_cast<std::uint8_t>(n);
  }
  return c;
}();

// For n bytes kept of a lane's first half, the order that moves the bytes kept of its second
// half (packed from 8 on) to follow them.
struct alignas(16) LaneMerge {
  std::uint8_t order[16];
};
constexpr std::array<LaneMerge, 9> kLaneMerge = [] {
  std::array<LaneMerge, 9> t{};
  for (unsigned n = 0; n <= 8; ++n)
    for (unsigned j = 0; j < 16; ++j)
      t[n].order[j] = static_cast<std::uint8_t>(j < n ? j : j + 8 - n < 16 ? j + 8 - n : 0x80);
  return t;
}();

#define TAVIX_KERNEL __attribute__((target("avx2,popcnt")))

TAVIX_KERNEL inline __m256i Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
TAVIX_KERNEL inline __m256i Is(__m256i v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); }
// `count` bytes from `first` on: the range moved to start at -128, then one signed compare.
TAVIX_KERNEL inline __m256i InRange(__m256i v, char first, int count) {
  const __m256i moved = _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - first)));
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + count)), moved);
}
TAVIX_KERNEL inline __m256i IsDigit(__m256i v) { return _mm256_or_si256(InRange(v, '0', 10), InRange(v, 'A', 6)); }
TAVIX_KERNEL inline __m256i IsStop(__m256i v) { return _mm256_or_si256(Is(v, '\0'), Is(v, '\x1a')); }
TAVIX_KERNEL inline std::uint32_t Bits(__m256i m) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(m)); }

TAVIX_KERNEL const char* TakeAsciiBlocks(const char* p, const char* const end, char*& outRef) {
  // A block is read from each of its first four bytes on, for the bytes after a code's "@".
  constexpr std::ptrdiff_t kNeeded = 35;
  char* out = outRef;
  // The bytes at the start of this block that belong to a code of the last one.
  std::uint64_t carry = 0;
  while (end - p >= kNeeded) {
    const __m256i v0 = Load(p), v1 = Load(p + 1), v2 = Load(p + 2), v3 = Load(p + 3);
    const __m256i atX = _mm256_and_si256(Is(v0, '@'), Is(v1, 'X'));
    const __m256i digits = _mm256_and_si256(IsDigit(v2), IsDigit(v3));
    // What the scan leaves to the line rules: a CR not before an LF, a zero, a mark, and an
    // "@X" without two digits.
    const __m256i other = _mm256_or_si256(_mm256_or_si256(_mm256_andnot_si256(Is(v1, '\n'), Is(v0, '\r')), IsStop(v0)),
                                          _mm256_andnot_si256(digits, atX));
    if (!_mm256_testz_si256(other, other)) break;
    const std::uint64_t code = Bits(_mm256_and_si256(atX, digits));
    const std::uint64_t codeBytes = code | code << 1 | code << 2 | code << 3;
    const std::uint32_t keep = static_cast<std::uint32_t>(~(codeBytes | carry));
    unsigned kept = 32;
    if (keep == 0xFFFFFFFF) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v0);
    } else {
      // Each quarter packed within its lane by its own 8 bytes, then each lane's two joined.
      const unsigned q0 = keep & 0xFF, q1 = keep >> 8 & 0xFF, q2 = keep >> 16 & 0xFF, q3 = keep >> 24;
      constexpr std::uint64_t kSecondHalf = 0x0808080808080808ull;
      const __m256i quarters = _mm256_set_epi64x(static_cast<long long>(kCompaction.indices[q3] + kSecondHalf),
                                                 static_cast<long long>(kCompaction.indices[q2]),
                                                 static_cast<long long>(kCompaction.indices[q1] + kSecondHalf),
                                                 static_cast<long long>(kCompaction.indices[q0]));
      const unsigned n0 = kCompaction.count[q0], n2 = kCompaction.count[q2];
      const __m256i lanes = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMerge[n0].order))),
          _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMerge[n2].order)), 1);
      const __m256i packed = _mm256_shuffle_epi8(_mm256_shuffle_epi8(v0, quarters), lanes);
      kept = n0 + kCompaction.count[q1];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), _mm256_extracti128_si256(packed, 1));
      kept += n2 + kCompaction.count[q3];
    }
    out += kept;
    carry = codeBytes >> 32;
    p += 32;
  }
  // The tail of a code that ends the last block is dropped with it.
  p += _mm_popcnt_u64(carry);
  outRef = out;
  return p;
}

}  // namespace

AsciiBlocks AsciiBlocksKernel() {
  static const AsciiBlocks kernel =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? &TakeAsciiBlocks : nullptr;
  return kernel;
}

#else

AsciiBlocks AsciiBlocksKernel() { return nullptr; }

#endif

}  // namespace tavix::line_scan
