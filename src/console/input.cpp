#include "console/input.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "machine/machine.h"

namespace tavix {
namespace {

struct Tone {
  int hz;
  int ticks;
};

const std::vector<Tone>& ToneSequence(int n) {
  static const std::array<std::vector<Tone>, 10> kTones = {{
      {{100, 5}},
      {{200, 5}},
      {{400, 5}},
      {{800, 5}},
      {{1600, 5}},
      {{659, 1}, {523, 1}, {659, 1}, {523, 1}},
      {{300, 1}, {350, 1}, {400, 1}, {450, 1}, {500, 1}, {550, 1}, {600, 1}, {650, 1}, {700, 1}, {750, 1}},
      {{1000, 1}, {1100, 1}, {1200, 1}, {1300, 1}, {1400, 1}, {1500, 1}, {1600, 1}, {1700, 1}},
      {{200, 1}, {400, 1}, {800, 1}, {1600, 1}, {3200, 1}, {6400, 1}},
      {{220, 1}, {330, 1}, {440, 1}, {660, 1}, {880, 1}, {1319, 1}, {1760, 1}},
  }};
  return kTones[static_cast<std::size_t>(n - 1)];
}

}  // namespace

void Input::MouseReset(int& result) {
  std::uint16_t word = m_.Mouse().Reset();
  result = word == 0xFFFF ? -1 : word;
}

void Input::MouseShow() { m_.Mouse().Show(); }
void Input::MouseHide() { m_.Mouse().Hide(); }

void Input::MousePos(int& row, int& col) {
  row = m_.Mouse().Y() / 8 + 1;
  col = m_.Mouse().X() / 8 + 1;
}

void Input::MouseSetPos(int row, int col) { m_.Mouse().SetPos((col - 1) * 8 + 3, (row - 1) * 8 + 3); }

void Input::MouseLimit(int top, int left, int bottom, int right) {
  m_.Mouse().SetXLimits((left - 1) * 8, (right - 1) * 8);
  m_.Mouse().SetYLimits((top - 1) * 8, (bottom - 1) * 8);
}

void Input::MouseButtons(int& left, int& right) {
  // The state as of the latest poll: the loops that read it poll once per pass.
  unsigned held = m_.Mouse().HeldButtons();
  left = (held & 1) ? 1 : 0;
  right = (held & 2) ? 1 : 0;
}

void Input::MouseWheel(int& notches) { notches = m_.Mouse().TakeWheel(); }

void Input::MouseWheelWaiting(int& notches) { notches = m_.Mouse().PendingWheel(); }

bool Input::ReadKey(int& ascii, int& scan) {
  if (!m_.Keys().HasKey()) return false;
  KeyWord k = m_.Keys().Pop();
  ascii = k.ascii;
  scan = k.scan;
  // The enhanced keyboard's readings, made equal to the keypad's.
  if (k.ascii == 0x35 && k.scan == 0x4C)
    ascii = 0, scan = 0xFF;
  else if (k.ascii == 0xE0 && k.scan != 0)
    ascii = 0;
  return true;
}

bool Input::InputWaiting(int mouse) {
  m_.TakeInput();
  return m_.Keys().HasKey() || (mouse != 0 && (m_.Mouse().PendingPresses(MouseDriver::kLeft) > 0 ||
                                               m_.Mouse().PendingPresses(MouseDriver::kRight) > 0));
}

void Input::PollInput(int mouse, int& ascii, int& scan, int& left, int& right) {
  m_.PollInput(mouse != 0);
  if (!ReadKey(ascii, scan)) ascii = scan = 0;
  if (mouse) {
    left = m_.Mouse().TakePresses(MouseDriver::kLeft);
    right = m_.Mouse().TakePresses(MouseDriver::kRight);
  } else {
    left = right = 0;
  }
}

void Input::WaitInput(int mouse, int& ascii, int& scan, int& left, int& right) {
  for (;;) {
    m_.PollInput(mouse != 0);
    if (ReadKey(ascii, scan)) {
      left = right = 0;
      return;
    }
    if (mouse) {
      left = m_.Mouse().TakePresses(MouseDriver::kLeft);
      right = m_.Mouse().TakePresses(MouseDriver::kRight);
      if (left || right) {
        ascii = scan = 0;
        return;
      }
    }
  }
}

void Input::SetLockKeys(int insert, int capsLock, int numLock, int scrollLock) {
  std::uint8_t f = m_.Keys().flags & 0x0F;
  if (insert) f |= kbflag::kInsert;
  if (capsLock) f |= kbflag::kCapsLock;
  if (numLock) f |= kbflag::kNumLock;
  if (scrollLock) f |= kbflag::kScrollLock;
  m_.Keys().flags = f;
}

void Input::WaitTicks(int n) {
  for (int i = 0; i < n; ++i) m_.WaitTickChange();
}

void Input::WaitTickChanges(int n) { WaitTicks(n); }

void Input::WaitRetraces(std::uint32_t count) { m_.WaitRetraces(count); }

void Input::PlaySound(int n) {
  WaitTickChanges(1);
  if (n < 1 || n > 10) return;
  for (const Tone& t : ToneSequence(n)) {
    m_.SpeakerOn(t.hz);
    WaitTickChanges(t.ticks);
  }
  m_.SpeakerOff();
}

}  // namespace tavix
