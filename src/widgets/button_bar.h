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
void BUTTONBAR(Console& con, WindowDescriptor& bar, const ButtonTable& buttons,
               const std::vector<std::string>& labels, int& result, bool& pointerShown);

}  // namespace tavix
