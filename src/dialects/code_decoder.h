#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialects/ansi.h"
#include "dialects/decoder.h"

namespace tavix {

// What the dialects of colour codes in text share: a board sends their files to the caller's
// terminal with its own codes turned into the terminal's, so the text, the controls and any
// raw ANSI sequences go to the ANSI machine, and only the codes are the dialect's. The
// machine runs through the text until one of the dialect's lead bytes; from there the
// dialect's Code() reads byte by byte until its code is done, or proves to be none, when
// the bytes held so far are shown as they stand and the byte that broke the code is read
// again.
class CodeDecoder : public Decoder {
 public:
  void Feed(std::string_view bytes) override;
  void EndLine() override {
    EndCode();
    machine_.Abandon();
    term_.NewLine();
  }
  void Finish() override {
    EndCode();
    machine_.Abandon();
  }

 protected:
  // `leads`: the bytes that may begin a code in the text.
  CodeDecoder(const DecodeOptions& options, std::string_view leads)
      : Decoder(options), machine_(term_, options.lfLines), stops_(AnsiStops(leads)), lead_(OnePrintable(leads)) {}

  // A lead byte met in the text (reading_ false), or the next byte of the code being read.
  // Code() sets reading_ while a code goes on.
  virtual void Code(std::uint8_t byte) = 0;
  // A lead byte met in the text, at the start of `bytes`: the length of a whole code there,
  // read at once, or 0 to read it byte by byte. Codes come every few bytes in most files.
  virtual std::size_t WholeCode(std::string_view /*bytes*/) { return 0; }
  // The line or the input ended inside a code; by default what was held is text.
  virtual void EndCode() { NotCode(); }

  void Hold(std::uint8_t byte) {
    if (held_ < kHeld) heldBytes_[held_++] = static_cast<char>(byte);
    reading_ = true;
  }
  // The code is complete.
  void Done() {
    held_ = 0;
    reading_ = false;
  }
  // What was held is text after all.
  void NotCode() {
    machine_.Text(std::string_view(heldBytes_.data(), held_));
    Done();
  }
  // ... and `byte` is to be read again: as text, a control, or the lead of a new code.
  void NotCode(std::uint8_t byte);
  // The dialect's end of the file (a code that says so).
  void EndOfText() { ended_ = true; }

  AnsiMachine machine_;
  bool reading_ = false;

 private:
  static constexpr std::size_t kHeld = 8;
  // The lead byte from 20h up if it is the only one; 0 (a control, found anyway) for none;
  // -1 for several.
  static constexpr int OnePrintable(std::string_view leads) {
    int lead = 0;
    for (char c : leads)
      if (static_cast<unsigned char>(c) >= 0x20) lead = lead == 0 ? static_cast<unsigned char>(c) : -1;
    return lead;
  }

  ByteSet stops_;
  int lead_;
  std::array<char, kHeld> heldBytes_{};
  std::size_t held_ = 0;
  bool ended_ = false;
};

// The value of a hexadecimal digit of either case, -1 for any other byte.
constexpr int HexValue(std::uint8_t c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : -1;
}

}  // namespace tavix
