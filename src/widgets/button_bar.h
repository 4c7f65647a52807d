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
void BUTTONBAR(Console& con, WindowDescriptor& bar, const ButtonTable& buttons, const std::vector<std::string>& labels,
               int& result, bool& pointerShown);

// A bar descriptor's elements by name, for BarDescriptor to lay out in their order.
struct BarSettings {
  bool mouse = false;
  WindowSettings box;  // elements 1 to 12; the title is not part of a descriptor
  int unread = 0;      // element 13, which the bar never reads
  std::uint8_t focusAttr = 0;
};
WindowDescriptor BarDescriptor(const BarSettings& settings);

// One button of a button table by name.
struct ButtonSpec {
  int orderKey;  // the focus goes in ascending key order; 0 never takes it
  int row, col;  // where its opening bracket stands
  std::uint8_t attr;
  int action;  // -1 ends the bar with -1, 0 and 1 with 0, 2 and more with the button's place in the focus order
};
// Bracket style 1 or less "< >", 2 "( )", 3 the vertical bar.
ButtonTable MakeButtonTable(int bracketStyle, const std::vector<ButtonSpec>& buttons);

// The bar's descriptor as the program fills it at start-up.
WindowDescriptor ButtonBarDescriptor(bool mousePresent);

// The file information panel's three buttons: label1, label2 and "Exit".
ButtonTable FileInfoButtonTable();
struct ButtonSet {
  ButtonTable table;
  std::vector<std::string> labels;
};
ButtonSet FileInfoButtons(const std::string& label1, const std::string& label2);

}  // namespace tavix
