// PCBoard: "@X" and two digits, background then foreground, is one attribute byte ("@X1F" is
// white on blue; a background of 8 to F blinks). The digits are read as the view's line layout
// reads them: only 0-9 and upper-case A-F, and a digit past the end of the line counts as 0.
// The caller cuts the file into lines by its own rules and replaces the macros first; each
// line then goes in with Feed and ends with EndLine, drawn as a caller's terminal shows it:
// all the columns, long lines wrapped, raw ANSI sequences (a "G" file) interpreted. Fed a
// whole file instead, its CRs and LFs are the terminal's, and a code cut by one still counts.
//
// The writer gives each row a line of @X codes and text. Text that would read as a code or
// a macro ("@X1F", "@CLS@", and "@X" alone, a code where the line ends) gets a code that
// changes nothing after its "@": "@" "@X07" "X1F". The view shows 80 columns of a line, the
// 80th its overflow mark: a row that reaches it is reported.
#include <string>

#include "dialects/code_decoder.h"
#include "dialects/code_encoder.h"
#include "dialects/dialect_files.h"
#include "text/code_digits.h"
#include "text/macros.h"

namespace tavix {
namespace {

class PcboardDecoder : public CodeDecoder {
 public:
  explicit PcboardDecoder(const DecodeOptions& options) : CodeDecoder(options, "@") {}

 private:
  enum State : std::uint8_t { kAt, kAtX, kAtXDigit, kStates };
  enum Class : std::uint8_t { kOther, kX, kDigit, kLineEnd, kClasses };
  enum Action : std::uint8_t { kNotCode, kNext, kFirstDigit, kApply, kApplyCut };
  static constexpr Action kTable[kStates][kClasses] = {
      // kOther  kX        kDigit       kLineEnd
      {kNotCode, kNext, kNotCode, kNotCode},         // "@"
      {kNotCode, kNotCode, kFirstDigit, kApplyCut},  // "@X"
      {kNotCode, kNotCode, kApply, kApplyCut},       // "@X" and a digit
  };

  static Class ClassOf(std::uint8_t byte) {
    if (CodeDigitValue(static_cast<char>(byte)) >= 0) return kDigit;
    if (byte == 'X') return kX;
    if (byte == '\r' || byte == '\n') return kLineEnd;
    return kOther;
  }

  void Code(std::uint8_t byte) override {
    if (!reading_) {
      Hold(byte);
      state_ = kAt;
      return;
    }
    switch (kTable[state_][ClassOf(byte)]) {
      case kNotCode: NotCode(byte); break;
      case kNext:
        Hold(byte);
        state_ = kAtX;
        break;
      case kFirstDigit:
        Hold(byte);
        bg_ = CodeDigitValue(static_cast<char>(byte));
        state_ = kAtXDigit;
        break;
      case kApply: Apply(CodeDigitValue(static_cast<char>(byte))); break;
      case kApplyCut:
        EndCode();
        NotCode(byte);  // nothing held now: the line end is read as one
        break;
    }
  }

  // "@X" and two digits as the byte-by-byte reading would take them.
  std::size_t WholeCode(std::string_view bytes) override {
    if (bytes.size() < 4 || bytes[0] != '@' || bytes[1] != 'X') return 0;
    const int bg = CodeDigitValue(bytes[2]), fg = CodeDigitValue(bytes[3]);
    if (bg < 0 || fg < 0) return 0;
    machine_.SetAttr(static_cast<std::uint8_t>(bg << 4 | fg));
    return 4;
  }

  // A code cut by the line's end still counts, its missing digits as 0.
  void EndCode() override {
    if (!reading_) return;
    if (state_ == kAt) return NotCode();
    if (state_ == kAtX) bg_ = 0;
    Apply(0);
  }

  void Apply(int fg) {
    machine_.SetAttr(static_cast<std::uint8_t>(bg_ << 4 | fg));
    Done();
  }

  State state_ = kAt;
  int bg_ = 0;
};

class PcboardEncoder : public CodeEncoder<PcboardEncoder> {
 public:
  PcboardEncoder() : CodeEncoder(kClasses) {}

 private:
  friend class CodeEncoder<PcboardEncoder>;
  static constexpr CharClasses kClasses = [] {
    CharClasses t{};
    t['@'] = kLead;
    return t;
  }();

  std::size_t AttrCode(std::uint8_t /*from*/, std::uint8_t to, char* code) const {
    code[0] = '@', code[1] = 'X';
    HexByte(to, code + 2);
    return 4;
  }

  Mimic Continue(std::string_view pending, std::uint8_t next) const {
    if (pending.empty() && next == 'X') return kComplete;
    // The view replaces the macros of a line before it reads its codes, a code's "@" and all.
    const std::string text = "@" + std::string(pending) + static_cast<char>(next);
    if (next == '@') return StartsWithMacro(text) ? kComplete : kNone;
    return IsMacroStart(text) ? kPrefix : kNone;
  }
};

}  // namespace

const DialectEncoder kPcboardEncoder{.holds = {.chars = AllBut(kAnsiControls), .ice = false},
                                     .sauceDataType = 1,
                                     .sauceFileType = 4,
                                     .sauceFlags = false,
                                     .viewColumns = 80,
                                     .write = WriteWith<PcboardEncoder>};

std::unique_ptr<Decoder> MakePcboardDecoder(const DecodeOptions& options) {
  return std::make_unique<PcboardDecoder>(options);
}

Evidence ScorePcboard(std::string_view content) {
  Evidence e;
  for (std::size_t i = content.find("@X"); i != std::string_view::npos; i = content.find("@X", i + 1)) {
    const bool code =
        i + 3 < content.size() && CodeDigitValue(content[i + 2]) >= 0 && CodeDigitValue(content[i + 3]) >= 0;
    e.codes += code ? 1 : 0;
    e.score += code ? kStrongCode : -kWeakCode;
  }
  return e;
}

}  // namespace tavix
