// Binary text (.BIN): the text screen's memory as it stands, a character and its attribute a
// cell, row by row. The width is the caller's (SAUCE's FileType x 2, else 160); the height
// follows from the size. 1Ah is a character like any other.
//
// The writer gives every cell of every row as it stands: any width SAUCE's FileType can give,
// even ones from 2 to 510.
#include "dialects/code_encoder.h"
#include "dialects/dialect_files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavix {
namespace {

class BinDecoder : public Decoder {
 public:
  explicit BinDecoder(const DecodeOptions& options) : Decoder(options) {}

  void Feed(std::string_view bytes) override {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* const end = p + bytes.size();
    // Taken anew for writing, so that a reader of the canvas as it is drawn sees the row change.
    if (col_ != 0 && p < end) row_ = canvas_.Row(canvas_.Rows() - 1).data();
    if (half_ && p < end) {
      half_ = false;
      Put(held_, *p++);
    }
    for (; end - p >= 2 && !Refused(); p += 2) Put(p[0], p[1]);
    if (p < end) held_ = *p, half_ = true;
  }

  void Finish() override {
    if (half_) Remark("the last byte has no attribute byte: it is not drawn");
  }

 private:
  void Put(std::uint8_t ch, std::uint8_t attr) {
    if (col_ == 0) {
      if (!canvas_.Grow(canvas_.Rows() + 1)) return Refuse(std::string(Canvas::kTooManyRows));
      row_ = canvas_.Row(canvas_.Rows() - 1).data();
    }
    row_[col_] = {ch, attr};
    if (++col_ == canvas_.Width()) col_ = 0;
  }

  Cell* row_ = nullptr;
  int col_ = 0;
  bool half_ = false;
  std::uint8_t held_ = 0;
};

std::optional<int> WriteBin(EncodeSource& source, EncodeOutput& out, int /*viewColumns*/) {
  const std::size_t size = static_cast<std::size_t>(source.Width()) * sizeof(Cell);
  for (int r = 0; r < source.Rows(); ++r) {
    out.Reserve(size);
    out.Append(std::string_view(reinterpret_cast<const char*>(source.Row(r).data()), size));
    out.EndPiece();
  }
  return std::nullopt;
}

}  // namespace

const DialectEncoder kBinEncoder{.holds = {.chars = AllBut({}), .widthStep = 2, .mostWidth = 510},
                                 .sauceDataType = 5,
                                 .sauceFileType = 0,
                                 .sauceFlags = true,
                                 .viewColumns = 0,
                                 .write = WriteBin};

std::unique_ptr<Decoder> MakeBinDecoder(const DecodeOptions& options) { return std::make_unique<BinDecoder>(options); }

// Binary text has attributes in its odd bytes, and attributes are often what text would hold
// as control characters (07h, 0Fh, 01h...), while its characters seldom are: controls in the
// odd bytes and hardly any in the even ones mark it. Text of any dialect has them, if at
// all, in both.
void BinCount::Feed(std::string_view content) {
  static constexpr ByteSet kControl = [] {
    ByteSet set{};
    for (int b = 0; b < 0x20; ++b)
      set[static_cast<std::size_t>(b)] = b != 0x09 && b != 0x0A && b != 0x0D && b != 0x1A && b != 0x1B;
    return set;
  }();
  // Counted from the piece's own start, then laid onto the places in the whole.
  long controls[2] = {0, 0};
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, the even and the odd places counted apart: a file of gigabytes
  // is scored at the speed of memory.
  const __m128i below = _mm_set1_epi8(0x20), sign = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i evenLanes = _mm_set1_epi16(0x00FF);
  while (i + 16 <= content.size()) {
    // Counts a byte a lane for at most 255 blocks, then adds them up.
    __m128i counts = _mm_setzero_si128();
    for (int n = 0; n < 255 && i + 16 <= content.size(); ++n, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content.data() + i));
      // Unsigned v < 0x20, as a signed compare with both shifted by 80h.
      __m128i control = _mm_cmplt_epi8(_mm_xor_si128(v, sign), _mm_xor_si128(below, sign));
      for (const char text : {'\x09', '\x0A', '\x0D', '\x1A', '\x1B'})
        control = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(text)), control);
      counts = _mm_sub_epi8(counts, control);  // a set lane is -1
    }
    const __m128i even = _mm_sad_epu8(_mm_and_si128(counts, evenLanes), _mm_setzero_si128());
    const __m128i odd = _mm_sad_epu8(_mm_andnot_si128(evenLanes, counts), _mm_setzero_si128());
    controls[0] += _mm_cvtsi128_si32(even) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(even, even));
    controls[1] += _mm_cvtsi128_si32(odd) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(odd, odd));
  }
#endif
  for (; i < content.size(); ++i) controls[i & 1] += kControl[static_cast<unsigned char>(content[i])];
  const std::size_t shift = size_ & 1;
  evenOdd_[0] += controls[shift];
  evenOdd_[1] += controls[1 - shift];
  size_ += content.size();
}

Evidence BinCount::Result() const {
  const long odd = evenOdd_[1], even = evenOdd_[0];
  if (size_ < 64 || odd == 0 || even * 4 > odd) return {};
  return {static_cast<long>(size_ / 2), kStrongCode * (odd - even)};
}

Evidence ScoreBin(std::string_view content) {
  BinCount count;
  count.Feed(content);
  return count.Result();
}

}  // namespace tavix
