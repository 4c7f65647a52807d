#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "dialects/decoder.h"
#include "dialects/encoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavix {

// What a dialect can hold of a canvas.
struct Holds {
  ByteSet chars{};                    // the characters its text can show
  bool colours = true;                // false: grey on black alone
  bool ice = true;                    // the record (or header) can say that bit 7 is a bright background
  bool palette = false;               // a file's own palette and font
  int widthStep = 1;                  // widths are a multiple of this ...
  int mostWidth = Canvas::kMaxWidth;  // ... up to this
  int mostRows = Canvas::kMaxRows;
};

// The width a dialect writes of a canvas `width` wide: the nearest it holds.
inline int HeldWidth(const Holds& holds, int width) {
  const int step = holds.widthStep;
  return std::min((width + step - 1) / step * step, holds.mostWidth);
}

// What XBin writes as it stands of a file's own palette and font.
inline bool Writable(const CanvasPalette& palette) {
  for (const auto& colour : palette.rgb6)
    for (const std::uint8_t value : colour)
      if (value > 63) return false;
  return true;
}
inline bool Writable(const CanvasFont& font) {
  return font.height >= 1 && font.height <= 32 && (font.glyphs == 256 || font.glyphs == 512) &&
         font.bits.size() == static_cast<std::size_t>(font.glyphs) * static_cast<std::size_t>(font.height);
}

// The bytes that an ANSI-BBS terminal acts on instead of showing them: the text of every
// dialect that runs on its machine cannot show them as they stand.
inline constexpr ByteSet kAnsiControls = MakeByteSet(std::string_view("\x07\x08\x09\x0a\x0d\x1a\x1b", 7));
constexpr ByteSet AllBut(const ByteSet& out) {
  ByteSet set{};
  for (std::size_t b = 0; b < set.size(); ++b) set[b] = !out[b];
  return set;
}

// Where an encoder's bytes go: a buffer that each row reserves room in before it is written,
// handed to the sink in pieces between rows.
class EncodeOutput {
 public:
  explicit EncodeOutput(const ByteSink& sink) : sink_(sink) {}
  ~EncodeOutput() { Flush(); }
  EncodeOutput(const EncodeOutput&) = delete;
  EncodeOutput& operator=(const EncodeOutput&) = delete;

  // Room for `n` more bytes; every Put, Append and Insert after it must stay within them.
  void Reserve(std::size_t n) {
    if (size_ + n <= capacity_) return;
    capacity_ = std::max(size_ + n, 2 * kPiece);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
  }
  void Put(char c) { data_[size_++] = c; }
  void Put(std::uint8_t c) { Put(static_cast<char>(c)); }
  void Append(std::string_view bytes) {
    std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // A code: a few bytes, which a call to memcpy would cost more than.
  void AppendCode(std::string_view bytes) {
    char* to = data_.get() + size_;
    for (const char c : bytes) *to++ = c;
    size_ += bytes.size();
  }
  // The first `n` of `code`'s 16 bytes, all 16 copied at once (a row's room has them to spare).
  void AppendCode16(const char* code, std::size_t n) {
    std::memcpy(data_.get() + size_, code, 16);
    size_ += n;
  }
  // `bytes` put in before what stands at `at`, which is no earlier than the last EndPiece.
  void Insert(std::size_t at, std::string_view bytes) {
    std::memmove(data_.get() + at + bytes.size(), data_.get() + at, size_ - at);
    std::memcpy(data_.get() + at, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  std::size_t Size() const { return size_; }
  // For a writer's own loop: where the next byte goes, and where it got to.
  char* End() { return data_.get() + size_; }
  void SetEnd(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  std::string_view Since(std::size_t at) const { return {data_.get() + at, size_ - at}; }
  // A row is done: what was written may go to the sink.
  void EndPiece() {
    if (size_ >= kPiece) Flush();
  }
  void Flush() {
    if (size_ > 0) sink_(std::string_view(data_.get(), size_));
    size_ = 0;
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  const ByteSink& sink_;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// The canvas as an encoder writes it: as it stands, or, lossy, each row made the nearest the
// dialect holds (in a row of its own, so the canvas is never copied whole).
class EncodeSource {
 public:
  EncodeSource(const Canvas& canvas, const Holds& holds, bool lossy, std::span<const CellPlace> kept = {});
  int Width() const { return width_; }
  int Rows() const { return rows_; }
  bool Ice() const { return ice_; }
  const Canvas& canvas() const { return canvas_; }
  // Row `r`, Width() cells.
  std::span<const Cell> Row(int r);
  // The cells to write as they stand (EncodeOptions::kept).
  std::span<const CellPlace> Kept() const { return kept_; }

 private:
  const Canvas& canvas_;
  std::span<const CellPlace> kept_;
  const Holds& holds_;
  bool fix_;
  int width_, rows_;
  bool ice_;
  std::vector<Cell> row_;
};

// A dialect's writer, as its row of the registry points to it.
struct DialectEncoder {
  Holds holds;
  std::uint8_t sauceDataType, sauceFileType;  // BinaryText's FileType is its width / 2
  bool sauceFlags;                            // its records have TFlags and TInfoS
  int viewColumns;  // the columns the full-screen view shows of a line (0: not a view's dialect)
  // Writes the rows; returns the first row (0-based) that reaches column viewColumns.
  std::optional<int> (*write)(EncodeSource& source, EncodeOutput& out, int viewColumns);
};

// The writer of the dialects of text with colour codes (and of plain text): a line a canvas
// row, ended CR LF, its trailing blanks (spaces in grey on black, which a new row holds
// already) left out; a code only where the attribute changes, the shortest the dialect has.
// Each dialect (`Writer`, which derives from it) gives its codes and the way its text keeps
// what would read as a code, hiding the defaults here:
// - characters its text shows only through an escape (Escape);
// - a lead byte in the text (a "@", a "|") with what follows it that the reader would take
//   for a code (Continue): the bytes after the lead are held until they prove to be none, and
//   a code that changes nothing (Harmless) is put in after the lead where they would be one;
// - and where it has them, moves right over blanks, a clear to the end of the line, and
//   repeats, each used where it is shorter.
// A template rather than virtual parts: the codes are called for nearly every run of text.
template <class Writer>
class CodeEncoder {
 public:
  CodeEncoder(const CodeEncoder&) = delete;
  CodeEncoder& operator=(const CodeEncoder&) = delete;

  std::optional<int> Write(EncodeSource& source, EncodeOutput& out, int viewColumns);

 protected:
  enum CharClass : std::uint8_t { kPlain, kLead, kEscaped };
  using CharClasses = std::array<CharClass, 256>;
  enum Mimic : std::uint8_t { kNone, kPrefix, kComplete };
  static constexpr std::size_t kMostCode = 16;  // the longest code of any dialect
  static constexpr std::uint8_t kBlankAttr = 0x07;

  explicit CodeEncoder(const CharClasses& classes);
  ~CodeEncoder() = default;

  // The dialect's parts. The code that makes the attribute `to` of `from`, written to `code`;
  // its length (every Writer has its own).
  //   std::size_t AttrCode(std::uint8_t from, std::uint8_t to, char* code) const;
  // A character of class kEscaped, written so that the reader shows it.
  void Escape(std::uint8_t /*ch*/) {}
  std::size_t EscapeSize() const { return 0; }
  // What `pending`, the bytes after a lead in the text, and `next` make: still the start of a
  // code, a code, or none.
  Mimic Continue(std::string_view /*pending*/, std::uint8_t /*next*/) const { return kNone; }
  // A code that sets `attr`, the attribute in effect, written to `code`; its length.
  std::size_t Harmless(std::uint8_t attr, char* code) const { return self().AttrCode(attr, attr, code); }
  // Moves right by n, and its length; -1 where the dialect has none.
  int MoveSize(int /*n*/) const { return -1; }
  void Move(int /*n*/) {}
  // Clears to the end of the line in the attribute in effect; -1 where there is none.
  int EraseSize() const { return -1; }
  void Erase() {}
  // `ch` n times (a character of any class), and its length; -1 where there is no repeat.
  int RepeatSize(int /*n*/) const { return -1; }
  void Repeat(std::uint8_t /*ch*/, int /*n*/) {}

  // For the dialects' parts: whether bit 7 is a bright background, and a code written.
  bool Ice() const { return ice_; }
  void Code(std::string_view code) {
    BeforeCode(static_cast<std::uint8_t>(code.front()));
    out_->AppendCode(code);
  }

 private:
  Writer& self() { return static_cast<Writer&>(*this); }
  const Writer& self() const { return static_cast<const Writer&>(*this); }

  // A code about to be written, whose first byte is `first`.
  void BeforeCode(std::uint8_t first) {
    if (live_) Guard(first);
    live_ = false;
  }
  void Text(std::uint8_t ch) {
    if (classes_[ch] == kPlain && !live_) return out_->Put(ch);
    TextSlow(ch);
  }
  void TextSlow(std::uint8_t ch);
  void Guard(std::uint8_t next);
  void SetAttr(std::uint8_t attr) {
    if (attr == attr_) return;
    char code[kMostCode];
    const std::size_t n = self().AttrCode(attr_, attr, code);
    if (n > 0) {
      BeforeCode(static_cast<std::uint8_t>(code[0]));
      out_->AppendCode16(code, n);
    }
    attr_ = attr;
  }
  int AttrSize(std::uint8_t from, std::uint8_t to) const {
    char code[kMostCode];
    return from == to ? 0 : static_cast<int>(self().AttrCode(from, to, code));
  }
  // Cells of one attribute from `c` up to `end`, in a row `width` long; where the next begins.
  int Run(const Cell* cells, int c, int end, int width, bool moves);
  // Blanks from `c` (n of them) before a cell of attribute `next`: moved over or written.
  void Blanks(int n, std::uint8_t next);
  int TextSize(std::uint8_t ch) const { return classes_[ch] == kEscaped ? static_cast<int>(self().EscapeSize()) : 1; }
  // `ch` n times, as repeats where they are shorter.
  void Copies(std::uint8_t ch, int n);
  int CopiesSize(std::uint8_t ch, int n) const {
    const int written = n * TextSize(ch);
    return repeats_ ? std::min(written, self().RepeatSize(n)) : written;
  }

  const CharClasses& classes_;
  // The characters that are not kPlain, when they are few: runs of text are then looked
  // through 8 cells at a time.
  std::array<std::uint8_t, 4> specials_{};
  bool fewSpecials_ = false;
  EncodeOutput* out_ = nullptr;
  bool ice_ = false;
  bool repeats_ = false;
  std::uint8_t attr_ = kBlankAttr;
  bool live_ = false;     // a lead stands in the text whose bytes after it may yet be a code
  std::size_t lead_ = 0;  // where
  // The cells still to come that are written as they stand, and the row being written.
  std::span<const CellPlace> kept_;
  int row_ = 0;
  // Whether the cell at column `c` of this row is one to write as it stands.
  bool Kept(int c) {
    while (!kept_.empty() && kept_.front() < CellPlace{row_, c}) kept_ = kept_.subspan(1);
    return !kept_.empty() && kept_.front() == CellPlace{row_, c};
  }
  // A kept cell's character: a lead that starts nothing, whatever follows it.
  void KeptText(std::uint8_t ch) {
    if (live_) Guard(ch);
    live_ = false;
    out_->Put(ch);
  }
};

template <class Writer>
CodeEncoder<Writer>::CodeEncoder(const CharClasses& classes) : classes_(classes) {
  std::size_t n = 0;
  for (std::size_t b = 0; b < classes.size() && n <= specials_.size(); ++b)
    if (classes[b] != kPlain) {
      if (n < specials_.size()) specials_[n] = static_cast<std::uint8_t>(b);
      ++n;
    }
  fewSpecials_ = n <= specials_.size();
  // The places left take a special again, or LF, which no row written as lines holds.
  for (std::size_t i = n; fewSpecials_ && i < specials_.size(); ++i) specials_[i] = n > 0 ? specials_[0] : '\n';
}

template <class Writer>
std::optional<int> CodeEncoder<Writer>::Write(EncodeSource& source, EncodeOutput& out, int viewColumns) {
  out_ = &out;
  ice_ = source.Ice();
  repeats_ = self().RepeatSize(2) >= 0;
  kept_ = source.Kept();
  const bool moves = self().MoveSize(1) >= 0;
  const int eraseSize = self().EraseSize();
  const int width = source.Width();
  std::optional<int> overflow;
  for (int r = 0; r < source.Rows(); ++r) {
    row_ = r;
    // Enough for the longest a cell can take: a code, a harmless one and an escape.
    out.Reserve(static_cast<std::size_t>(width) * 32 + 64);
    const Cell* const row = source.Row(r).data();
    int end = width;
    while (end > 0 && row[end - 1] == Cell{}) --end;
    if (viewColumns > 0 && end >= viewColumns && !overflow) overflow = r;
    const Cell last = end > 0 ? row[end - 1] : Cell{};
    // Spaces of one colour to the row's last column: a clear to the end of the line, if shorter.
    int erase = end;
    if (eraseSize >= 0 && end == width && last.ch == ' ') {
      int t = end - 1;
      while (t > 0 && row[t - 1] == last) --t;
      if (eraseSize < CopiesSize(' ', end - t)) erase = t;
    }
    for (int c = 0; c < erase;) {
      if (moves && row[c] == Cell{}) {
        int n = 1;
        while (c + n < erase && row[c + n] == Cell{}) ++n;
        Blanks(n, c + n < erase ? row[c + n].attr : last.attr);
        c += n;
      } else {
        c = Run(row, c, erase, width, moves);
      }
    }
    if (erase < end) {
      SetAttr(last.attr);
      self().Erase();
    }
    live_ = false;  // the line's end ends any code
    out.Put('\r');
    out.Put('\n');
    out.EndPiece();
  }
  return overflow;
}

template <class Writer>
int CodeEncoder<Writer>::Run(const Cell* cells, int c, int end, int width, bool moves) {
  SetAttr(cells[c].attr);
  int j = c;
  if (repeats_) {
    while (j < end && cells[j].attr == attr_ && !(moves && cells[j] == Cell{})) {
      if (classes_[cells[j].ch] == kLead && Kept(j)) {
        KeptText(cells[j++].ch);
        continue;
      }
      int n = 1;
      while (j + n < end && cells[j + n] == cells[j]) ++n;
      Copies(cells[j].ch, n);
      j += n;
    }
    return j;
  }
  // The bulk of every file: characters as they stand, written through a pointer of its own.
  const CharClass* const classes = classes_.data();
  const std::uint8_t attr = attr_;
  char* to = out_->End();
#if defined(__SSE2__)
  const __m128i attrs = _mm_set1_epi16(static_cast<short>(attr << 8));
  const __m128i highs = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i lows = _mm_set1_epi16(0x00FF);
  const __m128i ones = _mm_set1_epi16(-1);
  const __m128i blank = moves ? _mm_set1_epi16(0x0720) : ones;
  const __m128i s0 = _mm_set1_epi16(specials_[0]), s1 = _mm_set1_epi16(specials_[1]), s2 = _mm_set1_epi16(specials_[2]),
                s3 = _mm_set1_epi16(specials_[3]);
#endif
  for (;;) {
#if defined(__SSE2__)
    // Eight cells at a time (the row has them), their characters written at once, up to the
    // first of another attribute, a special character or (where blanks are moved over) a
    // blank. The bytes written past it are written over after.
    if (fewSpecials_ && !live_ && j + 8 <= width) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + j));
      const __m128i chars = _mm_and_si128(v, lows);
      const __m128i specials = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chars, s0), _mm_cmpeq_epi16(chars, s1)),
                                            _mm_or_si128(_mm_cmpeq_epi16(chars, s2), _mm_cmpeq_epi16(chars, s3)));
      const __m128i others = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, highs), attrs), ones);
      auto stops = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(specials, others), _mm_cmpeq_epi16(v, blank))));
      if (end - j < 8) stops |= 0xFFFFu << (2 * (end - j));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(chars, chars));
      const int k = stops == 0 ? 8 : __builtin_ctz(stops) / 2;
      j += k, to += k;
      if (k == 8) continue;
    }
#endif
    if (j >= end) break;
    const Cell cell = cells[j];
    if (cell.attr != attr || (moves && cell == Cell{})) break;
    if (classes[cell.ch] != kPlain || live_) {
      out_->SetEnd(to);
      if (classes[cell.ch] == kLead && Kept(j))
        KeptText(cell.ch);
      else
        TextSlow(cell.ch);
      to = out_->End();
    } else {
      *to++ = static_cast<char>(cell.ch);
    }
    ++j;
  }
  out_->SetEnd(to);
  return j;
}

template <class Writer>
void CodeEncoder<Writer>::Blanks(int n, std::uint8_t next) {
  const int written = AttrSize(attr_, kBlankAttr) + CopiesSize(' ', n) + AttrSize(kBlankAttr, next);
  const int moved = self().MoveSize(n) + AttrSize(attr_, next);
  if (moved < written) return self().Move(n);
  SetAttr(kBlankAttr);
  Copies(' ', n);
}

template <class Writer>
void CodeEncoder<Writer>::Copies(std::uint8_t ch, int n) {
  if (repeats_ && n > 1 && self().RepeatSize(n) < n * TextSize(ch)) return self().Repeat(ch, n);
  for (int i = 0; i < n; ++i) Text(ch);
}

template <class Writer>
void CodeEncoder<Writer>::TextSlow(std::uint8_t ch) {
  if (live_) Guard(ch);
  if (classes_[ch] == kEscaped) return self().Escape(ch);
  out_->Put(ch);
  if (classes_[ch] == kLead) live_ = true, lead_ = out_->Size() - 1;
}

template <class Writer>
void CodeEncoder<Writer>::Guard(std::uint8_t next) {
  switch (self().Continue(out_->Since(lead_ + 1), next)) {
    case kPrefix: return;
    case kComplete: {
      char code[kMostCode];
      const std::size_t n = self().Harmless(attr_, code);
      out_->Insert(lead_ + 1, std::string_view(code, n));
      break;
    }
    case kNone: break;
  }
  live_ = false;
}

// A DialectEncoder's write for a dialect of codes.
template <class Writer>
std::optional<int> WriteWith(EncodeSource& source, EncodeOutput& out, int viewColumns) {
  Writer writer;
  return writer.Write(source, out, viewColumns);
}

// "1F", upper case.
inline void HexByte(std::uint8_t byte, char* to) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  to[0] = kHex[byte >> 4];
  to[1] = kHex[byte & 15];
}

}  // namespace tavix
