#pragma once
#include <array>
#include <string>
#include <vector>

#include "widgets/window.h"

namespace tavix {

struct Console;

// Row 0: (N, bracket style, -, -, -); rows 1..N: (order key, row, column, attribute, action).
using ButtonTable = std::vector<std::array<int, 5>>;

// Shows the bar, lets the user pick a button, removes the bar and sets `result`:
// -1 (Esc, or a button whose action is -1), 0 (action 0 or 1, or a miss), or the chosen
// button's place in the focus order. `pointerShown` is the caller's record of the pointer.
// The descriptor keeps its shadow, so every opening shows it; the text cursor is put back as
// it was when the bar closes.
void BUTTONBAR(Console& con, WindowDescriptor& bar, const ButtonTable& buttons,
               const std::vector<std::string>& labels, int& result, bool& pointerShown);

// The bar's descriptor as the program fills it at start-up.
WindowDescriptor ButtonBarDescriptor(bool mousePresent);

// The file information panel's three buttons: label1, label2 and "Exit".
struct ButtonSet {
  ButtonTable table;
  std::vector<std::string> labels;
};
ButtonSet FileInfoButtons(const std::string& label1, const std::string& label2);

}  // namespace tavix
