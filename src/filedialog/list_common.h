#pragma once
#include <string>

namespace tavix {

struct Console;

// A rectangle of cells, 1-based and inclusive.
struct CellArea {
  int top, left, bottom, right;
  bool Contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
};

// The mouse as a list sees it on one pass.
struct ListMouse {
  bool inside = false;  // over the list, or dragging from it
  bool armed = false;   // the pointer came over the list with the button up
  int row = 0, col = 0;
  int left = 0, right = 0;  // buttons held
};

// Samples the buttons held and the pointer's cell; without a mouse the press counts stand in.
void SampleListMouse(Console& con, int mouse, int pressLeft, int pressRight, const CellArea& list, ListMouse& m);

// The wheel's notches turned since the last reading, 0 without a mouse; each moves a list's
// highlight three entries, as three presses of Up or Down.
int TakeWheel(Console& con, int mouse);
// Whether notches wait: a list they open does not take the pointer's place as a press's.
bool WheelWaiting(Console& con, int mouse);
inline constexpr int kWheelStep = 3;

// Auto-repeat pace: two ticks when the pointer is within `near` cells of the list, else one.
void WaitForRepeat(Console& con, int distance, int near);

// The code (5 to 9) of a click outside a list on the dialog's other elements, or 0.
// `otherBox` is the area of the other list box.
int OutsideClickCode(int row, int col, const CellArea& otherBox);

// A record without its trailing characters 0 to 32.
std::string RecordName(std::string record);

}  // namespace tavix
