#pragma once
#include <cstdint>

namespace tavix {

// The emulated mouse driver (interrupt 33h): a virtual 640x200 screen, 8x8 pixels per text cell.
class MouseDriver {
 public:
  enum Button { kLeft = 0, kRight = 1 };

  // Whether the hardware side has a mouse at all (a terminal with mouse reporting).
  bool installed = false;

  // --- driver functions the program calls ---
  // Function 0: resets the driver. Returns the button word (FFFFh, two buttons) or 0 for no mouse.
  std::uint16_t Reset();
  void Show();  // function 1
  void Hide();  // function 2
  int X() const { return x_; }
  int Y() const { return y_; }
  void SetPos(int x, int y);        // function 4, clamped to the limits
  void SetXLimits(int lo, int hi);  // function 7
  void SetYLimits(int lo, int hi);  // function 8
  int TakePresses(Button b);        // function 5: presses since the last call, then cleared
  int PendingPresses(Button b) const { return presses_[b]; }
  unsigned HeldButtons() const { return held_; }  // function 3/6 button status: bit 0 left, bit 1 right
  // The wheel, as the wheel drivers' function 3 gives it: notches turned since the last call
  // (negative away from the user, up; positive towards, down), then cleared.
  int TakeWheel();
  int PendingWheel() const { return wheel_; }

  bool PointerVisible() const { return installed && visibility_ == 0; }
  int Visibility() const { return visibility_; }
  int Row() const { return y_ / 8 + 1; }
  int Col() const { return x_ / 8 + 1; }

  // --- hardware side: what the backend reports ---
  // The real pointer's cell. The emulated one follows it, clamped to the limits.
  void MovedToCell(int row, int col);
  // A PC's pointer cannot leave the limits, a terminal's can: a press while the real
  // pointer is outside them is not counted, so it never acts where the clamped pointer is.
  void Pressed(Button b);
  void Released(Button b);
  // Wheel notches, wherever the real pointer is: the wheel scrolls what lies under it.
  void Wheel(int notches);

 private:
  void Clamp();
  bool RealPointerInside() const;

  int visibility_ = -1;
  int x_ = 320, y_ = 96;
  bool realKnown_ = false;  // until the first motion report, a press counts where it is
  int realX_ = 0, realY_ = 0;
  int xmin_ = 0, xmax_ = 639, ymin_ = 0, ymax_ = 199;
  int presses_[2] = {0, 0};
  unsigned held_ = 0;
  int wheel_ = 0;
};

}  // namespace tavix
