#include "machine/mouse_driver.h"

#include <algorithm>
#include <utility>

namespace tavix {

std::uint16_t MouseDriver::Reset() {
  visibility_ = -1;
  xmin_ = 0, xmax_ = 639, ymin_ = 0, ymax_ = 199;
  x_ = 320, y_ = 96;
  presses_[0] = presses_[1] = 0;
  wheel_ = 0;
  return installed ? 0xFFFF : 0;
}

void MouseDriver::Show() {
  if (visibility_ < 0) ++visibility_;
}

void MouseDriver::Hide() { --visibility_; }

void MouseDriver::SetPos(int x, int y) {
  x_ = x, y_ = y;
  Clamp();
}

void MouseDriver::SetXLimits(int lo, int hi) {
  xmin_ = std::clamp(std::min(lo, hi), 0, 639);
  xmax_ = std::clamp(std::max(lo, hi), 0, 639);
  Clamp();
}

void MouseDriver::SetYLimits(int lo, int hi) {
  ymin_ = std::clamp(std::min(lo, hi), 0, 199);
  ymax_ = std::clamp(std::max(lo, hi), 0, 199);
  Clamp();
}

int MouseDriver::TakePresses(Button b) {
  int n = presses_[b];
  presses_[b] = 0;
  return n;
}

int MouseDriver::TakeWheel() { return std::exchange(wheel_, 0); }

// The drivers keep the count in a signed byte.
void MouseDriver::Wheel(int notches) { wheel_ = std::clamp(wheel_ + notches, -127, 127); }

void MouseDriver::MovedToCell(int row, int col) {
  realKnown_ = true;
  realX_ = (col - 1) * 8, realY_ = (row - 1) * 8;
  SetPos(realX_, realY_);
}

bool MouseDriver::RealPointerInside() const {
  return !realKnown_ || (realX_ >= xmin_ && realX_ <= xmax_ && realY_ >= ymin_ && realY_ <= ymax_);
}

void MouseDriver::Pressed(Button b) {
  if (!RealPointerInside()) return;
  ++presses_[b];
  held_ |= 1u << b;
}

// A release always lets go, wherever it happens, so that no button stays held.
void MouseDriver::Released(Button b) { held_ &= ~(1u << b); }

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, xmin_, xmax_);
  y_ = std::clamp(y_, ymin_, ymax_);
}

}  // namespace tavix
