#pragma once
#include <cstdint>

namespace tavix {

class Machine;

// Mouse, keyboard, clock-tick and speaker services.
class Input {
 public:
  explicit Input(Machine& machine) : m_(machine) {}

  void MouseReset(int& result);
  void MouseShow();
  void MouseHide();
  void MousePos(int& row, int& col);
  void MouseSetPos(int row, int col);
  void MouseLimit(int top, int left, int bottom, int right);
  void MouseButtons(int& left, int& right);
  // The wheel's notches since the last reading, then cleared: negative up, positive down.
  void MouseWheel(int& notches);
  // The same without clearing them, for a loop that leaves them to the list they turn.
  void MouseWheelWaiting(int& notches);

  // Never waits for a key (an idle poll blocks the process only briefly).
  void PollInput(int mouse, int& ascii, int& scan, int& left, int& right);
  void WaitInput(int mouse, int& ascii, int& scan, int& left, int& right);
  // Shows the page and takes what input has come, never waiting: whether a key (or, with
  // `mouse`, a button press) waits to be read. For work done while the user does nothing.
  bool InputWaiting(int mouse);
  void SetLockKeys(int insert, int capsLock, int numLock, int scrollLock);

  void WaitTicks(int n);
  void WaitTickChanges(int n);
  void WaitRetraces(std::uint32_t count);
  void PlaySound(int n);

 private:
  bool ReadKey(int& ascii, int& scan);
  Machine& m_;
};

}  // namespace tavix
