/*
 * Turns characters into the ASCII and scan code pairs of a US keyboard and queues key pairs for
 * the program to take. KeyForChar and AltKeyFor share one table indexed by the character minus 32,
 * while Push and Pop work on a queue of limited length.
 */
#include "machine/keyboard.h"

#include <array>

namespace tavix {
namespace {

// Scan codes of the US layout for ASCII 32-126, indexed from the space.
constexpr std::array<std::uint8_t, 95> kPrintableScan = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10,                          // 0-9
    39, 39, 51, 13, 52, 53, 3,                                       // :;<=>?@
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25,  // A-P
    16, 19, 31, 20, 22, 47, 17, 45, 21, 44,                          // Q-Z
    26, 43, 27, 7,  12, 41,                                          // [\]^_`
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25,  // a-p
    16, 19, 31, 20, 22, 47, 17, 45, 21, 44,                          // q-z
    26, 43, 27, 41,                                                  // {|}~
};

}  // namespace

KeyWord KeyForChar(std::uint8_t ch) {
  if (ch >= 32 && ch <= 126) return {ch, kPrintableScan[ch - 32]};
  // These codes must be tried before the Ctrl+letter range, since 8, 9 and 13 fall inside it.
  switch (ch) {
    case 8: return {8, scan::kBackspace};
    case 9: return {9, scan::kTab};
    case 13: return {13, scan::kEnter};
    case 27: return {27, scan::kEsc};
    case 127: return {127, scan::kBackspace};  // Ctrl+Backspace
    default: break;
  }
  // Code 3 looks up 'c' at index 67 and gives scan code 46.
  if (ch >= 1 && ch <= 26) return {ch, kPrintableScan['a' + ch - 1 - 32]};  // Ctrl+letter
  if (ch == 0) return {0, 3};                                               // Ctrl+@
  if (ch < 32) return {ch, 0};
  return {ch, 0};
}

KeyWord AltKeyFor(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return {};
  return {0, kPrintableScan[static_cast<std::uint8_t>(letter) - 32]};
}

bool Keyboard::Push(KeyWord key) {
  // The flag flips even if the full queue then refuses the key.
  if (key.ascii == 0 && key.scan == scan::kIns) flags ^= kbflag::kInsert;
  if (queue_.size() >= kCapacity) return false;
  queue_.push_back(key);
  return true;
}

KeyWord Keyboard::Pop() {
  // The caller must make sure a key is queued, because front is undefined on an empty queue.
  KeyWord k = queue_.front();
  queue_.pop_front();
  return k;
}

}  // namespace tavix
