#pragma once
#include <cstdint>
#include <deque>

namespace tavix {

// One BIOS keyboard reading: ASCII code (0 for an extended key) and scan code.
struct KeyWord {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  bool operator==(const KeyWord&) const = default;
};

// Standard PC scan codes of the keys the program cares about.
namespace scan {
inline constexpr std::uint8_t kEsc = 1, kBackspace = 14, kTab = 15, kEnter = 28;
inline constexpr std::uint8_t kF1 = 59, kF10 = 68;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kKeypad5 = 76, kRight = 77;
inline constexpr std::uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117;
}  // namespace scan

// The key a US keyboard gives for a character code 0-127: its ASCII code and scan code.
// Control codes come out as the Ctrl+letter readings; codes above 127 get scan code 0.
KeyWord KeyForChar(std::uint8_t ch);
// Alt+letter: ASCII 0 and the letter's scan code; {0,0} for a non-letter.
KeyWord AltKeyFor(char letter);

// BIOS keyboard flag bits (0040:0017).
namespace kbflag {
inline constexpr std::uint8_t kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40, kInsert = 0x80;
}

// The BIOS type-ahead buffer and the keyboard flags byte.
class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;  // the PC's 16-word ring holds 15 keys

  // A key arriving from the hardware side; Ins toggles the Insert flag as the BIOS does.
  // Returns false when the buffer is full and the key was dropped.
  bool Push(KeyWord key);
  bool HasKey() const { return !queue_.empty(); }
  KeyWord Peek() const { return queue_.front(); }
  KeyWord Pop();
  std::size_t Pending() const { return queue_.size(); }

  std::uint8_t flags = 0;

 private:
  std::deque<KeyWord> queue_;
};

}  // namespace tavix
