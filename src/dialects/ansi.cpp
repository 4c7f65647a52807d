#include "dialects/ansi.h"

#include <algorithm>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dialects/code_encoder.h"
#include "dialects/dialect_files.h"

namespace tavix {
namespace {

constexpr long kMaxValue = 99'999'999;

// The first byte below 20h from `p` on, or `end`: the machine's own stops are all controls,
// and art has few others, so runs of text are found 16 bytes at a time.
const unsigned char* FindControl(const unsigned char* p, const unsigned char* const end) {
#if defined(__SSE2__)
  // Biased by 80h, the bytes below 20h are the ones below A0h as signed bytes.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(0xA0));
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), bias);
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, limit))); mask != 0)
      return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && *p >= 0x20) ++p;
  return p;
}

// The same, stopping at `lead` too: a dialect whose codes begin with one printable byte.
const unsigned char* FindControlOr(const unsigned char* p, const unsigned char* const end, unsigned char lead) {
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(0xA0));
  const __m128i leads = _mm_set1_epi8(static_cast<char>(lead));
  for (; end - p >= 16; p += 16) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_cmplt_epi8(_mm_xor_si128(raw, bias), limit), _mm_cmpeq_epi8(raw, leads));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && *p >= 0x20 && *p != lead) ++p;
  return p;
}
// SGR's colour numbers are in ANSI order; the attribute byte's in DOS order. The order is
// its own inverse.
constexpr int kDosColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The writer: SGR codes (of bold, blink, and the eight colours, which every ANSI reader
// knows), a move right over blanks and a clear to the end of the line where shorter.
class AnsiEncoder : public CodeEncoder<AnsiEncoder> {
 public:
  AnsiEncoder() : CodeEncoder(kClasses) {}

 private:
  friend class CodeEncoder<AnsiEncoder>;
  static constexpr CharClasses kClasses{};

  // The shorter of two ways: switching off and on what differs, or a reset and what is on.
  std::size_t AttrCode(std::uint8_t from, std::uint8_t to, char* code) const {
    struct Sgr {
      char bytes[kMostCode] = {'\x1b', '['};
      std::size_t size = 2;
      void Add(int p) {
        if (size > 2) bytes[size++] = ';';
        if (p >= 10) bytes[size++] = static_cast<char>('0' + p / 10);
        bytes[size++] = static_cast<char>('0' + p % 10);
      }
    };
    const bool bold = (to & 8) != 0, blink = (to & 0x80) != 0, wasBold = (from & 8) != 0, wasBlink = (from & 0x80) != 0;
    const int fg = to & 7, bg = (to >> 4) & 7;
    Sgr change, reset;
    if (wasBold && !bold) change.Add(22);
    if (wasBlink && !blink) change.Add(25);
    if (bold && !wasBold) change.Add(1);
    if (blink && !wasBlink) change.Add(5);
    if (fg != (from & 7)) change.Add(30 + kDosColour[fg]);
    if (bg != ((from >> 4) & 7)) change.Add(40 + kDosColour[bg]);
    reset.Add(0);
    if (bold) reset.Add(1);
    if (blink) reset.Add(5);
    if (fg != 7) reset.Add(30 + kDosColour[fg]);
    if (bg != 0) reset.Add(40 + kDosColour[bg]);
    if (reset.size == 3) reset.size = 2;  // ESC [ m
    Sgr& shorter = change.size <= reset.size ? change : reset;
    shorter.bytes[shorter.size++] = 'm';
    std::memcpy(code, shorter.bytes, shorter.size);
    return shorter.size;
  }

  int MoveSize(int n) const { return n == 1 ? 3 : 3 + static_cast<int>(std::to_string(n).size()); }
  void Move(int n) { Code(n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C"); }
  int EraseSize() const { return 3; }
  void Erase() { Code("\x1b[K"); }
};

}  // namespace

const DialectEncoder kAnsiEncoder{.holds = {.chars = AllBut(kAnsiControls)},
                                  .sauceDataType = 1,
                                  .sauceFileType = 1,
                                  .sauceFlags = true,
                                  .viewColumns = 0,
                                  .write = WriteWith<AnsiEncoder>};

// The transitions, state by state. Bytes not named keep the default of their state.
const std::array<std::array<AnsiMachine::Transition, 256>, AnsiMachine::kStates> AnsiMachine::kTable = [] {
  std::array<std::array<Transition, 256>, kStates> t{};
  auto range = [&](State s, int from, int to, Transition tr) {
    for (int b = from; b <= to; ++b) t[s][static_cast<std::size_t>(b)] = tr;
  };
  // Ground: everything is a glyph but the controls a terminal acts on.
  range(kGround, 0x00, 0xFF, {kPrint, kGround});
  for (int b : {0x07, 0x08, 0x09, 0x0A, 0x0D}) range(kGround, b, b, {kExecute, kGround});
  // In a sequence, a byte that cannot belong to it ends it unread and counts as text.
  for (State s : {kEscape, kCsiEntry, kCsiParam, kCsiIgnore, kMusic}) range(s, 0x00, 0xFF, {kAbort, kGround});
  // ESC [ starts a control sequence; ESC and any other character is a sequence of its own,
  // which the BBS terminals ignore.
  range(kEscape, 0x20, 0x7E, {kNone, kGround});
  range(kEscape, '[', '[', {kCsiStart, kCsiEntry});
  for (State s : {kCsiEntry, kCsiParam}) {
    range(s, '0', '9', {kDigit, kCsiParam});
    range(s, ':', ';', {kSeparator, kCsiParam});
    range(s, 0x20, 0x2F, {kNone, kCsiIgnore});  // intermediates: no sequence art uses
    range(s, 0x40, 0x7E, {kDispatch, kGround});
  }
  range(kCsiEntry, '<', '?', {kPrivate, kCsiParam});
  range(kCsiParam, '<', '?', {kNone, kCsiIgnore});
  range(kCsiIgnore, 0x20, 0x3F, {kNone, kCsiIgnore});
  range(kCsiIgnore, 0x40, 0x7E, {kNone, kGround});
  // ANSI music: its notes, up to the 0Eh that ends them.
  range(kMusic, 0x20, 0x7E, {kNone, kMusic});
  range(kMusic, 0x0E, 0x0E, {kNone, kGround});
  // Anywhere: ESC starts again, 1Ah ends the text.
  for (int s = 0; s < kStates; ++s) {
    t[static_cast<std::size_t>(s)][0x1B] = {kNone, kEscape};
    t[static_cast<std::size_t>(s)][0x1A] = {kEnd, kGround};
  }
  return t;
}();

std::size_t AnsiMachine::Feed(std::string_view bytes, const ByteSet& stops, int lead) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const unsigned char* p = begin;
  while (p < end) {
    if (ended_ || term_.Refused()) return bytes.size();
    if (state_ == kGround) {
      // Runs of text go to the row as they are.
      const unsigned char* q = p;
      if (&stops == &kOwnStops) {
        while ((q = FindControl(q, end)) < end && !stops[*q]) ++q;
      } else if (lead >= 0) {
        while ((q = FindControlOr(q, end, static_cast<unsigned char>(lead))) < end && !stops[*q]) ++q;
      } else {
        while (q < end && !stops[*q]) ++q;
      }
      if (q != p) {
        term_.PutRun(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p)),
                     static_cast<std::size_t>(end - q));
        p = q;
        if (p == end) break;
      }
      if (!kOwnStops[*p]) break;  // a dialect's code: the caller reads it
      if (*p == 0x1B && end - p >= 2 && p[1] == '[') {
        // ESC [ as its two steps would take it.
        p += 2;
        state_ = kCsiEntry;
        count_ = 0, value_ = 0, anyParam_ = false, private_ = 0;
        continue;
      }
    } else if (state_ == kCsiEntry || state_ == kCsiParam) {
      // The parameters' digits and separators, as the table reads them, without a step each.
      long value = value_;
      const unsigned char* const from = p;
      for (; p < end; ++p) {
        if (const unsigned digit = *p - 0x30u; digit < 10) {
          value = std::min(value * 10 + static_cast<long>(digit), kMaxValue);
        } else if (*p == ';' || *p == ':') {
          value_ = value;
          EndParam();
          value = 0;
        } else {
          break;
        }
      }
      value_ = value;
      if (p != from) anyParam_ = true, state_ = kCsiParam;
      if (p == end) break;
      if (*p == 'm' && private_ == 0) {
        // The final byte of most sequences, as its step would take it.
        EndParam();
        Sgr();
        state_ = kGround;
        ++p;
        continue;
      }
    }
    if (Step(*p)) ++p;
  }
  return static_cast<std::size_t>(p - begin);
}

bool AnsiMachine::Step(std::uint8_t byte) {
  const Transition t = kTable[state_][byte];
  state_ = t.next;
  switch (t.action) {
    case kNone: break;
    case kPrint: term_.Put(byte); break;
    case kExecute: Execute(byte); break;
    case kCsiStart:
      count_ = 0;
      value_ = 0;
      anyParam_ = false;
      private_ = 0;
      break;
    case kDigit:
      value_ = std::min(value_ * 10 + (byte - '0'), kMaxValue);
      anyParam_ = true;
      break;
    case kSeparator:
      EndParam();
      anyParam_ = true;
      break;
    case kPrivate: private_ = byte; break;
    case kDispatch:
      EndParam();
      Dispatch(byte);
      break;
    case kAbort: return false;  // read again, in the ground state
    case kEnd: ended_ = true; break;
  }
  return true;
}

void AnsiMachine::Execute(std::uint8_t byte) {
  switch (byte) {
    case 0x08: term_.MoveLeft(1); break;
    case 0x09: term_.Tab(); break;
    case 0x0A:
      if (lfLines_) {
        term_.NewLine();
      } else {
        term_.LineFeed();
      }
      break;
    case 0x0D: term_.CarriageReturn(); break;
    default: break;  // BEL sounds; the canvas does not change
  }
}

void AnsiMachine::EndParam() {
  if (count_ < kMaxParams) params_[static_cast<std::size_t>(count_)] = value_;
  if (count_ <= kMaxParams) ++count_;
  value_ = 0;
}

void AnsiMachine::Dispatch(std::uint8_t final) {
  if (private_ != 0) {
    if (private_ == '?' && (final == 'h' || final == 'l'))
      for (int i = 0; i < std::min(count_, kMaxParams); ++i)
        if (params_[static_cast<std::size_t>(i)] == 33) term_.SetIce(final == 'h');
    return;
  }
  switch (final) {
    case 'H':
    case 'f': term_.MoveTo(Param(0, 1) - 1, Param(1, 1) - 1); break;
    case 'A': term_.MoveUp(Param(0, 1)); break;
    case 'B': term_.MoveDown(Param(0, 1)); break;
    case 'C': term_.MoveRight(Param(0, 1)); break;
    case 'D': term_.MoveLeft(Param(0, 1)); break;
    case 's': term_.SaveCursor(); break;
    case 'u': term_.RestoreCursor(); break;
    case 'J':
      if (Param(0, 0) == 2) {
        term_.ClearScreen();
      } else if (Param(0, 0) <= 1) {
        term_.EraseInDisplay(static_cast<int>(Param(0, 0)));
      }
      break;
    case 'K':
      if (Param(0, 0) <= 2) term_.EraseInLine(static_cast<int>(Param(0, 0)));
      break;
    case 'm': Sgr(); break;
    case 'M':
    case 'N':
      if (!anyParam_) state_ = kMusic;
      break;
    default: break;
  }
}

void AnsiMachine::Sgr() {
  const int n = std::min(count_, kMaxParams);
  for (int i = 0; i < n; ++i) {
    const long p = params_[static_cast<std::size_t>(i)];
    if (p >= 30 && p <= 37) {
      fg_ = kDosColour[p - 30], brightFg_ = false;
    } else if (p >= 40 && p <= 47) {
      bg_ = kDosColour[p - 40], brightBg_ = false;
    } else if (p >= 90 && p <= 97) {
      fg_ = kDosColour[p - 90], brightFg_ = true;
    } else if (p >= 100 && p <= 107) {
      bg_ = kDosColour[p - 100], brightBg_ = true;
    } else if (p == 38 || p == 48) {
      // A colour beyond the 16 (5;n or 2;r;g;b): its numbers are no SGR codes of their own.
      const long kind = i + 1 < n ? params_[static_cast<std::size_t>(i + 1)] : 0;
      i += kind == 5 ? 2 : kind == 2 ? 4 : 0;
    } else {
      switch (p) {
        case 0:
          fg_ = 7, bg_ = 0;
          bold_ = blink_ = brightFg_ = brightBg_ = reverse_ = conceal_ = false;
          break;
        case 1: bold_ = true; break;
        case 5: blink_ = true; break;
        case 7: reverse_ = true; break;
        case 8: conceal_ = true; break;
        case 22: bold_ = false; break;
        case 25: blink_ = false; break;
        case 27: reverse_ = false; break;
        case 28: conceal_ = false; break;
        case 39: fg_ = 7, brightFg_ = false; break;
        case 49: bg_ = 0, brightBg_ = false; break;
        default: break;
      }
    }
  }
  UpdateAttr();
}

void AnsiMachine::SetAttr(std::uint8_t attr) {
  fg_ = attr & 7;
  bold_ = (attr & 8) != 0;
  bg_ = (attr >> 4) & 7;
  blink_ = (attr & 0x80) != 0;
  brightFg_ = brightBg_ = reverse_ = conceal_ = false;
  term_.SetAttr(attr);
}

// The VGA has one bright bit for the foreground and bit 7 for blink or a bright background;
// reverse swaps the colours and leaves those bits where they are.
void AnsiMachine::UpdateAttr() {
  int fg = reverse_ ? bg_ : fg_;
  const int bg = reverse_ ? fg_ : bg_;
  if (bold_ || brightFg_) fg |= 8;
  if (conceal_) fg = bg;
  const bool high = blink_ || brightBg_;
  term_.SetAttr(static_cast<std::uint8_t>((high ? 0x80 : 0) | bg << 4 | fg));
}

std::unique_ptr<Decoder> MakeAnsiDecoder(const DecodeOptions& options) {
  return std::make_unique<AnsiDecoder>(options);
}

// An ESC that begins a sequence of those art uses is strong evidence; one that begins none is
// a glyph in some other dialect's text.
Evidence ScoreAnsi(std::string_view content) {
  static constexpr ByteSet kFinals = MakeByteSet("HfABCDsuJKmhlMN");
  Evidence e;
  ForEachByte(content, '\x1b', [&](std::size_t i) {
    std::size_t j = i + 1;
    bool code = j < content.size() && content[j] == '[';
    if (code) {
      for (++j; j < content.size() && ((content[j] >= '0' && content[j] <= '?')); ++j) {}
      code = j < content.size() && kFinals[static_cast<unsigned char>(content[j])];
    }
    e.codes += code ? 1 : 0;
    e.score += code ? kStrongCode : -kWeakCode;
  });
  return e;
}

}  // namespace tavix
