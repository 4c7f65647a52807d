#include "batch/cat_render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/program_state.h"
#include "text/code_digits.h"
#include "text/cp437.h"

namespace tavix::batch {
namespace {

constexpr int kMarkColumn = 80;
constexpr char kOverflowMark = '\xF1';

// A short byte string kept in place: a glyph's UTF-8 or an SGR sequence.
struct Bytes {
  char data[16] = {};
  std::uint8_t size = 0;
};

constexpr std::uint8_t kUnknown = 0xFF;

}  // namespace

// The UTF-8 of every glyph, and the SGR sequence of every change from one attribute (or
// none, at a line's start) to another, made the first time it is needed.
struct CatRenderer::Tables {
  Tables(BlinkMode mode, bool noSgr) : blink(mode) {
    for (int code = 0; code < 256; ++code) {
      const std::string_view utf8 = Cp437ToUtf8(static_cast<std::uint8_t>(code));
      std::memcpy(glyphs[code].data, utf8.data(), utf8.size());
      glyphs[code].size = static_cast<std::uint8_t>(utf8.size());
      std::memcpy(&glyphWords[code], glyphs[code].data, 4);
      glyphSizes[code] = glyphs[code].size;
    }
    for (Bytes& b : sgr) b.size = noSgr ? 0 : kUnknown;  // plain text changes no colour
  }

  // Nothing from an attribute to one of the same look.
  const Bytes& Sgr(int last, std::uint8_t next) {
    Bytes& b = sgr[static_cast<std::size_t>(last + 1) * 256 + next];
    if (b.size == kUnknown) Make(b, last, next);
    return b;
  }
  [[gnu::noinline]] void Make(Bytes& b, int last, std::uint8_t next) const {
    std::string text;
    AppendSgr(text, last < 0 ? std::nullopt : std::optional<std::uint8_t>(last), next, false, blink);
    std::memcpy(b.data, text.data(), std::min(text.size(), sizeof b.data));
    b.size = static_cast<std::uint8_t>(text.size());
  }

  // Each glyph's UTF-8 in the low bytes of a word, which is stored whole.
  char* Glyphs(char* out, std::string_view text) const {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Printable ASCII stands for itself, sixteen bytes at a time.
    for (; i + 16 <= text.size(); i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      const __m128i printable =
          _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
      if (_mm_movemask_epi8(printable) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      out += 16;
    }
#endif
    for (; i < text.size(); ++i) {
      const auto code = static_cast<unsigned char>(text[i]);
      std::memcpy(out, &glyphWords[code], 4);
      out += glyphSizes[code];
    }
    return out;
  }

  BlinkMode blink;
  std::array<Bytes, 256> glyphs;
  std::array<std::uint32_t, 256> glyphWords;
  std::array<std::uint8_t, 256> glyphSizes;
  std::array<Bytes, 257 * 256> sgr;
};

// The cells of one line as they are drawn: where the bytes go, the column, and the attribute
// the terminal was left in (none yet).
struct CatRenderer::Cells {
  char* out;
  int col = 1;
  int last = -1;
};

CatRenderer::CatRenderer(bool colourMode, BlinkMode blink, MacroRules macros, bool plain)
    : colourMode_(colourMode),
      plain_(plain),
      rules_(std::move(macros)),
      own_(std::make_unique<Tables>(blink, plain)),
      tables_(own_.get()) {}

void CatRenderer::UseIce(bool ice) {
  if (ice && !ice_) ice_ = std::make_unique<Tables>(BlinkMode::kIce, plain_);
  tables_ = ice ? ice_.get() : own_.get();
}

CatRenderer::~CatRenderer() = default;
CatRenderer::CatRenderer(CatRenderer&&) noexcept = default;
CatRenderer& CatRenderer::operator=(CatRenderer&&) noexcept = default;

CatRenderer CatRenderer::RowsAlike() const { return CatRenderer(colourMode_, tables_->blink, rules_, plain_); }

char* CatRenderer::Row(std::span<const std::uint8_t> cells, char* out) {
  std::size_t end = cells.size() / 2;
  // Most of a row of a short line is blanks: four cells at a step from the end.
  static constexpr std::array<unsigned char, 8> kBlanks{' ', 0x07, ' ', 0x07, ' ', 0x07, ' ', 0x07};
  for (; end >= 4; end -= 4)
    if (std::memcmp(cells.data() + 2 * end - 8, kBlanks.data(), 8) != 0) break;
  while (end > 0 && cells[2 * end - 2] == ' ' && cells[2 * end - 1] == 0x07) --end;
  // In a local: the stores to `out` could otherwise be the pointer's own bytes.
  Tables& tables = *tables_;
  // Each cell's change of colour written whether there is one or not (none is no bytes): art
  // changes colour too often for a branch on it to be guessed.
  int last = -1;
  for (std::size_t i = 0; i < end; ++i) {
#if defined(__SSE2__)
    // Text in one colour, as most of a file of lines is: sixteen cells of printable ASCII in
    // the colour the terminal has are their characters alone.
    while (i + 16 <= end && cells[2 * i + 1] == last && tables.Sgr(last, cells[2 * i + 1]).size == 0) {
      const auto* at = reinterpret_cast<const __m128i*>(cells.data() + 2 * i);
      const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
      const __m128i low = _mm_set1_epi16(0x00FF);
      const __m128i chars = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
      const __m128i colours = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
      const __m128i same = _mm_cmpeq_epi8(colours, _mm_set1_epi8(static_cast<char>(last)));
      const __m128i printable =
          _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(chars, _mm_set1_epi8(0x7F)));
      if (_mm_movemask_epi8(_mm_and_si128(same, printable)) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chars);
      out += 16;
      i += 16;
    }
    if (i == end) break;
#endif
    const std::uint8_t ch = cells[2 * i], attr = cells[2 * i + 1];
    const Bytes& b = tables.Sgr(last, attr);
    std::memcpy(out, b.data, sizeof b.data);
    out += b.size;
    last = attr;
    std::memcpy(out, &tables.glyphWords[ch], 4);
    out += tables.glyphSizes[ch];
  }
  if (last >= 0 && !plain_) {
    std::memcpy(out, "\x1b[0m", 4);
    out += 4;
  }
  *out++ = '\n';
  return out;
}

char* CatRenderer::Line(std::string_view line, char* out) {
  const std::uint8_t colour = colour_;
  if (char* end = Draw(line, out, false)) return end;
  // The viewer replaces macros before it draws; the few lines that hold one are drawn again.
  colour_ = colour;
  replaced_.assign(line);
  SubstituteMacros(replaced_, macros_, rules_);
  return Draw(replaced_, out, true);
}

// Writes what fits of `text` before column 80, and the overflow mark when some did not fit.
bool CatRenderer::Segment(Cells& cells, std::string_view text, std::uint8_t attr) {
  const bool overflow = cells.col + static_cast<int>(text.size()) > kMarkColumn;
  const std::size_t n = overflow ? static_cast<std::size_t>(kMarkColumn - cells.col) : text.size();
  auto put = [&](const Bytes& b) {
    std::memcpy(cells.out, b.data, sizeof b.data);
    cells.out += b.size;
  };
  if (n > 0) {
    if (cells.last != attr) put(tables_->Sgr(cells.last, attr));
    cells.last = attr;
    cells.out = tables_->Glyphs(cells.out, text.substr(0, n));
    cells.col += static_cast<int>(n);
  }
  if (overflow) {
    if (cells.last != attrs::kOverflow) put(tables_->Sgr(cells.last, attrs::kOverflow));
    cells.last = attrs::kOverflow;
    put(tables_->glyphs[static_cast<unsigned char>(kOverflowMark)]);
    ++cells.col;
  }
  return overflow;
}

char* CatRenderer::Draw(std::string_view text, char* out, bool macrosDone) {
  Cells cells{out};
  const std::size_t size = text.size();
  auto digit = [&](std::size_t i) { return CodeDigitValue(i < size ? text[i] : '0'); };  // "0" past the end
  bool drawing = true;  // until the mark is out; codes after it change nothing
  std::size_t segment = 0, from = 0;
  while (from < size && (drawing || !macrosDone)) {
    const void* hit = std::memchr(text.data() + from, '@', size - from);
    if (hit == nullptr) break;
    const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    from = p + 1;
    if (p + 1 < size && text[p + 1] == 'X') {
      const int bg = digit(p + 2), fg = digit(p + 3);
      if (drawing && bg >= 0 && fg >= 0) {
        if (p > segment && Segment(cells, text.substr(segment, p - segment), colour_)) drawing = false;
        colour_ = colourMode_ ? static_cast<std::uint8_t>(bg << 4 | fg) : 0x02;
        segment = from = std::min(p + 4, size);
      }
    } else if (!macrosDone && StartsWithMacro(text.substr(p))) {
      return nullptr;
    }
  }
  if (drawing && segment < size) Segment(cells, text.substr(segment), colour_);
  char* at = cells.out;
  if (cells.col > 1 && !plain_) {
    std::memcpy(at, "\x1b[0m", 4);
    at += 4;
  }
  *at++ = '\n';
  return at;
}

}  // namespace tavix::batch
