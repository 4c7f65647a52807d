#pragma once
#include <string_view>

#include "console/colour.h"

namespace tavix {

struct Console;

// Output at the cursor in the print colour, with the PC's scrolling rules: rows 1 to 24
// scroll, row 25 never does, and column 80 never scrolls. The print colour is the caller's
// (the program state's), read at every write.
class CursorText {
 public:
  CursorText(Console& con, const Colour& printColour) : con_(con), printColour_(printColour) {}
  void Print(std::string_view text);
  void LineFeed();
  // Fills the screen with spaces in the print colour and homes the cursor.
  void ClearScreen();
  // How often a line feed has scrolled rows 1 to 24 so far.
  int Scrolls() const { return scrolls_; }

 private:
  Console& con_;
  const Colour& printColour_;
  int scrolls_ = 0;
};

}  // namespace tavix
