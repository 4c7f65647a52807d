#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

class Machine;

// The character classes EditLine can allow, or-ed together.
namespace charclass {
inline constexpr int kLetters = 0x01, kDigits = 0x02, kOthers = 0x04;  // others: the rest of 33-126
inline constexpr int kHigh = 0x10, kSpace = 0x20;                      // high: 128-255
inline constexpr int kPrintable = kLetters | kDigits | kOthers;
}  // namespace charclass

// One line of text edited in a fixed-width field on the screen. Its settings stay in force
// from call to call, so what one caller sets also holds for the next.
class LineEditor {
 public:
  explicit LineEditor(Machine& machine) : m_(machine) {}

  // The settings of each setting operation by name, for callers that fill only some.
  struct Options {
    std::string_view fill;     // its first character fills the field past the text; empty keeps the last
    bool exitOnOther = false;  // an extended key the editor does not use ends the edit
    bool beepOnRefusal = false;
    bool beepWhenFull = false;
    bool fast = false;
  };
  struct Start {
    int column = 0;  // where the cursor starts in the text, 1-based
    bool exitWhenFull = false;
  };
  struct Keys {
    bool capitals = false;  // letters typed are upper-cased
    bool tabExits = false;  // Tab and Shift+Tab end the edit
  };

  void EditOptions(std::string_view fill, int exitOnOther, int beepOnRefusal, int beepWhenFull, int fast);
  void EditOptions(const Options& o) { EditOptions(o.fill, o.exitOnOther, o.beepOnRefusal, o.beepWhenFull, o.fast); }
  void EditStart(int startColumn, int exitWhenFull);
  void EditStart(const Start& s) { EditStart(s.column, s.exitWhenFull); }
  void EditKeys(int capitals, int tabExits);
  void EditKeys(const Keys& k) { EditKeys(k.capitals, k.tabExits); }
  // Edits `text` (its size is the field's width) at the cursor. On return `length` is the
  // edited content's length and `exitKey` the key that ended the edit (13, 27, 9, the negated
  // scan code of an extended key, or 0 when the field became full or has width 0).
  void EditLine(std::string& text, int& length, int allowedClasses, int mustFill, std::uint8_t attr, int& exitKey);

 private:
  class Session;  // one run of EditLine
  Machine& m_;
  char fill_ = '_';
  bool exitOnOther_ = false;
  bool beepOnRefusal_ = false;
  bool beepWhenFull_ = false;
  bool fast_ = false;
  int startColumn_ = 0;
  bool exitWhenFull_ = false;
  bool capitals_ = false;
  bool tabExits_ = false;
};

}  // namespace tavix
