#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "canvas/canvas_terminal.h"
#include "dialects/decoder.h"

namespace tavix {

// The bytes that end a run of text for the ANSI machine: its own, and `leads`, the first
// bytes of a dialect's codes.
constexpr ByteSet AnsiStops(std::string_view leads = {}) {
  ByteSet set = MakeByteSet(std::string_view("\x07\x08\x09\x0a\x0d\x1a\x1b", 7));
  for (char c : leads) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// The ANSI-BBS terminal's escape sequences (ANSI.SYS and its BBS descendants), as one table of
// states: ground (text), escape, CSI entry, parameters, a sequence being ignored, and ANSI
// music. Every dialect whose files a board sends to a caller's terminal runs on it, since the
// terminal interprets whatever raw sequences such a file holds; a dialect reads its own codes
// in the ground state and leaves the rest here.
//
// What a byte does, and what it is taken for where it breaks a sequence:
// - text: printed; control bytes other than BEL, BS, TAB, LF, CR, ESC and 1Ah are glyphs. LF
//   goes one row down in its column, as a terminal's does, but starts a new line in a file of
//   LF lines (`lfLines`: files that lost their CRs to Unix tools still draw their lines).
// - ESC [ params final: H f A B C D s u J K m, and ?33h/l (iCE colours on/off). Others, those
//   with other private markers or with intermediates, and ANSI music (ESC [ M or N up to 0Eh),
//   change nothing. Only the first kMaxParams parameters count; values stop at 99,999,999.
// - a byte that no sequence may hold (a control, a byte above 7Eh) ends the sequence unread
//   and is then taken as text; ESC starts a new sequence; 1Ah ends the text anywhere.
class AnsiMachine {
 public:
  static constexpr int kMaxParams = 16;

  explicit AnsiMachine(CanvasTerminal& term, bool lfLines = false) : term_(term), lfLines_(lfLines) {}

  // Takes bytes from the front of `bytes` until they run out, the text ends, or a byte of
  // `stops` that is not the machine's own comes in the ground state; returns how many it took.
  // `lead`: the one byte of `stops` from 20h up (0 for none), which is then found sixteen
  // bytes at a time; -1 when there are more.
  std::size_t Feed(std::string_view bytes, const ByteSet& stops, int lead = -1);
  std::size_t Feed(std::string_view bytes) { return Feed(bytes, kOwnStops); }
  // Text that looked like a code and is none, shown as it stands.
  void Text(std::string_view text) { term_.PutRun(text); }
  bool Ground() const { return state_ == kGround; }
  // 1Ah came: nothing after it is drawn.
  bool Ended() const { return ended_; }
  // Drops an unfinished sequence (at the end of a line or of the input).
  void Abandon() { state_ = kGround; }

  // Sets the attribute as the SGR sequence for it would, so that later SGR codes change it
  // from there (a dialect's colour code).
  void SetAttr(std::uint8_t attr);
  std::uint8_t Attr() const { return term_.Attr(); }
  CanvasTerminal& Term() { return term_; }

 private:
  enum State : std::uint8_t { kGround, kEscape, kCsiEntry, kCsiParam, kCsiIgnore, kMusic, kStates };
  enum Action : std::uint8_t {
    kNone,
    kPrint,
    kExecute,
    kCsiStart,
    kDigit,
    kSeparator,
    kPrivate,
    kDispatch,
    kAbort,
    kEnd
  };
  struct Transition {
    Action action;
    State next;
  };
  static const std::array<std::array<Transition, 256>, kStates> kTable;
  static constexpr ByteSet kOwnStops = AnsiStops();

  // Whether the byte was taken; one that ends a sequence unread is to be read again.
  bool Step(std::uint8_t byte);
  void Execute(std::uint8_t byte);
  void EndParam();
  void Dispatch(std::uint8_t final);
  void Sgr();
  long Param(int i, long missing) const {
    return i < count_ && i < kMaxParams && params_[static_cast<std::size_t>(i)] != 0
               ? params_[static_cast<std::size_t>(i)]
               : missing;
  }
  void UpdateAttr();

  CanvasTerminal& term_;
  const bool lfLines_;
  State state_ = kGround;
  bool ended_ = false;
  // The sequence being read.
  std::array<long, kMaxParams> params_{};
  int count_ = 0;  // parameters ended so far (kMaxParams + 1 at most)
  long value_ = 0;
  bool anyParam_ = false;
  std::uint8_t private_ = 0;
  // The SGR state, colours in DOS order.
  int fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, brightFg_ = false, brightBg_ = false, reverse_ = false, conceal_ = false;
};

// ANSI-BBS: the machine alone.
class AnsiDecoder : public Decoder {
 public:
  explicit AnsiDecoder(const DecodeOptions& options) : Decoder(options), machine_(term_, options.lfLines) {}
  void Feed(std::string_view bytes) override { machine_.Feed(bytes); }
  void EndLine() override {
    machine_.Abandon();
    term_.NewLine();
  }
  void Finish() override { machine_.Abandon(); }

 private:
  AnsiMachine machine_;
};

}  // namespace tavix
