#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/keyboard.h"
#include "machine/mouse_driver.h"

namespace tavix {

// One thing the user did, decoded from terminal input.
struct InputEvent {
  enum class Kind { kKey, kMouseMove, kMousePress, kMouseRelease, kMouseWheel };
  Kind kind = Kind::kKey;
  KeyWord key{};                                    // kKey
  int row = 0, col = 0;                             // kMouseMove: 1-based cell
  MouseDriver::Button button = MouseDriver::kLeft;  // kMousePress, kMouseRelease
  int notches = 0;                                  // kMouseWheel: -1 up, 1 down

  static InputEvent Key(KeyWord k) { return {Kind::kKey, k, 0, 0, MouseDriver::kLeft, 0}; }
  static InputEvent Move(int row, int col) { return {Kind::kMouseMove, {}, row, col, MouseDriver::kLeft, 0}; }
  static InputEvent Press(MouseDriver::Button b) { return {Kind::kMousePress, {}, 0, 0, b, 0}; }
  static InputEvent Release(MouseDriver::Button b) { return {Kind::kMouseRelease, {}, 0, 0, b, 0}; }
  static InputEvent Wheel(int notches) { return {Kind::kMouseWheel, {}, 0, 0, MouseDriver::kLeft, notches}; }
  bool operator==(const InputEvent&) const = default;
};

// Turns terminal input bytes into BIOS key readings and mouse events. Input may arrive
// split anywhere; an incomplete sequence waits for more bytes until the Esc timeout, after
// which a lone Esc is the Esc key. Unknown sequences are swallowed whole, over-long ones too.
class InputDecoder {
 public:
  using Nanos = std::chrono::nanoseconds;
  static constexpr Nanos kEscTimeout = std::chrono::milliseconds(40);

  void Feed(std::string_view bytes, Nanos now);
  // Gives up waiting on an incomplete sequence once the timeout has passed.
  void Poll(Nanos now);
  // How long after `now` Poll will give up on the pending bytes; none when nothing is pending.
  std::optional<Nanos> WaitLimit(Nanos now) const;
  std::vector<InputEvent> TakeEvents() { return std::exchange(events_, {}); }

 private:
  // Each decoder takes the item at the start of `s` (whose lead bytes it was called for),
  // emits its events, and returns how many bytes it used; 0 means `s` is an incomplete
  // prefix and more bytes are needed.
  std::size_t DecodeOne(std::string_view s);
  std::size_t DecodeCsi(std::string_view s);   // s starts with ESC [
  std::size_t DecodeSs3(std::string_view s);   // s starts with ESC O
  std::size_t DecodeUtf8(std::string_view s);  // s starts with a byte of 80h or more
  void CsiKey(std::string_view params, char final);
  void SgrMouse(std::string_view params, char final);
  void MouseReport(int b, int row, int col, bool release);
  void Decode();
  void Emit(InputEvent e) { events_.push_back(e); }

  std::string pending_;
  Nanos pendingSince_{0};
  bool discarding_ = false;  // dropping the rest of an over-long sequence
  std::vector<InputEvent> events_;
};

}  // namespace tavix
