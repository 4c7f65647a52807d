#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

class Machine;

// One line of text edited in a fixed-width field on the screen. Its settings stay in force
// from call to call, so what one caller sets also holds for the next.
class LineEditor {
 public:
  explicit LineEditor(Machine& machine) : m_(machine) {}

  void EditOptions(std::string_view fill, int exitOnOther, int beepOnRefusal, int beepWhenFull,
                   int fast);
  void EditStart(int startColumn, int exitWhenFull);
  void EditKeys(int capitals, int tabExits);
  // Edits `text` (its size is the field's width) at the cursor. On return `length` is the
  // edited content's length and `exitKey` the key that ended the edit (13, 27, 9, the negated
  // scan code of an extended key, or 0 when the field became full or has width 0).
  void EditLine(std::string& text, int& length, int allowedClasses, int mustFill,
                std::uint8_t attr, int& exitKey);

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
