#pragma once
#include "console/input.h"

namespace tavix {

// The mouse pointer as the program shows it. `shown` is the caller's record of whether the
// program has it on the screen (the program state's flag, or the one a dialog was handed),
// kept current here; without a mouse nothing is shown or hidden.
class Pointer {
 public:
  Pointer(Input& input, bool mouse, bool& shown) : input_(input), mouse_(mouse), shown_(shown) {}

  void Hide() {
    if (mouse_ && shown_) {
      input_.MouseHide();
      shown_ = false;
    }
  }
  void Show() {
    if (mouse_ && !shown_) {
      input_.MouseShow();
      shown_ = true;
    }
  }

 private:
  Input& input_;
  bool mouse_;
  bool& shown_;
};

// Keeps the pointer off the screen while screen memory is written, and shows it once the
// writing is done.
class PointerHidden {
 public:
  explicit PointerHidden(Pointer pointer) : pointer_(pointer) { pointer_.Hide(); }
  ~PointerHidden() { pointer_.Show(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  Pointer pointer_;
};

}  // namespace tavix
