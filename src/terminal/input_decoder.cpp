#include "terminal/input_decoder.h"

#include <array>
#include <utility>

#include "text/cp437.h"
#include "text/utf8_text.h"

namespace tavix {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kMaxSequence = 64;  // longer is garbage: drop it rather than wait

enum class Named { kNone, kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kBackTab, kF1 };

struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
Mods ModsFrom(int param) {
  const int m = param > 1 ? param - 1 : 0;
  return {(m & 1) != 0, (m & 2) != 0, (m & 4) != 0};
}

// The BIOS reading for a named key (fkey: 1-12 for kF1) with modifiers. Modifiers the PC
// keyboard has no reading for are dropped, as the plain key is the closest meaning.
std::optional<KeyWord> Resolve(Named key, int fkey, Mods mods) {
  auto ext = [](int s) { return KeyWord{0, static_cast<std::uint8_t>(s)}; };
  switch (key) {
    case Named::kNone: return std::nullopt;
    case Named::kBackTab: return ext(scan::kTab);
    case Named::kF1: {
      if (fkey < 1 || fkey > 12) return std::nullopt;
      if (fkey > 10) {
        const int base = mods.alt ? 139 : mods.ctrl ? 137 : mods.shift ? 135 : 133;
        return ext(base + fkey - 11);
      }
      const int base = mods.alt ? 104 : mods.ctrl ? 94 : mods.shift ? 84 : scan::kF1;
      return ext(base + fkey - 1);
    }
    default: break;
  }
  struct Row {
    Named key;
    int plain, ctrl;
  };
  static constexpr std::array<Row, 10> kTable = {{
      {Named::kUp, scan::kUp, 141},
      {Named::kDown, scan::kDown, 145},
      {Named::kLeft, scan::kLeft, scan::kCtrlLeft},
      {Named::kRight, scan::kRight, scan::kCtrlRight},
      {Named::kHome, scan::kHome, 119},
      {Named::kEnd, scan::kEnd, scan::kCtrlEnd},
      {Named::kPgUp, scan::kPgUp, 132},
      {Named::kPgDn, scan::kPgDn, 118},
      {Named::kIns, scan::kIns, 146},
      {Named::kDel, scan::kDel, 147},
  }};
  for (const Row& r : kTable)
    if (r.key == key) return ext(mods.ctrl ? r.ctrl : r.plain);
  return std::nullopt;
}

// CSI n ~ (and rxvt's n ^ and n $): the key numbers of xterm, VTE, rxvt, screen and tmux.
std::pair<Named, int> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return {Named::kHome, 0};
    case 2: return {Named::kIns, 0};
    case 3: return {Named::kDel, 0};
    case 4:
    case 8: return {Named::kEnd, 0};
    case 5: return {Named::kPgUp, 0};
    case 6: return {Named::kPgDn, 0};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return {Named::kF1, n - 10};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return {Named::kF1, n - 11};
    case 23:
    case 24: return {Named::kF1, n - 12};
    default: return {Named::kNone, 0};
  }
}

// Final letters of CSI and SS3 key sequences.
std::pair<Named, int> LetterKey(char c) {
  switch (c) {
    case 'A': return {Named::kUp, 0};
    case 'B': return {Named::kDown, 0};
    case 'C': return {Named::kRight, 0};
    case 'D': return {Named::kLeft, 0};
    case 'H': return {Named::kHome, 0};
    case 'F': return {Named::kEnd, 0};
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return {Named::kF1, c - 'P' + 1};
    case 'Z': return {Named::kBackTab, 0};
    default: return {Named::kNone, 0};
  }
}

// Splits "a;b;c" into numbers; empty fields are 0. False when a field is not a number.
bool ParseNumbers(std::string_view s, std::array<int, 4>& out, int& count) {
  count = 0;
  out.fill(0);
  if (s.empty()) return true;
  int value = 0;
  for (char c : s) {
    if (c == ';') {
      if (++count >= static_cast<int>(out.size())) return false;
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 100000) return false;
      out[count] = value;
    } else {
      return false;
    }
  }
  ++count;
  return true;
}

KeyWord AsciiKey(std::uint8_t b) {
  if (b == 0x7F) return {8, scan::kBackspace};    // what terminals send for Backspace
  if (b == 0x08) return {127, scan::kBackspace};  // and for Ctrl+Backspace
  return KeyForChar(b);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void InputDecoder::Feed(std::string_view bytes, Nanos now) {
  if (bytes.empty()) return;
  const std::size_t before = pending_.size();
  const bool hadPending = before > 0;
  pending_ += bytes;
  const std::size_t total = pending_.size();
  Decode();
  // The wait starts when an incomplete sequence starts, not with each of its pieces; the
  // rest of an over-long one is dropped until its bytes pause.
  const bool sameSequence = hadPending && total - pending_.size() == 0;
  if ((!pending_.empty() && !sameSequence) || discarding_) pendingSince_ = now;
}

void InputDecoder::Decode() {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (discarding_) {
      // The rest of an over-long sequence: its parameters, then its final byte. Anything
      // else ends it and is taken afresh.
      const auto c = static_cast<std::uint8_t>(pending_[pos]);
      if (c >= 0x20 && c <= 0x7E) {
        ++pos;
        if (c >= 0x40) discarding_ = false;
        continue;
      }
      discarding_ = false;
    }
    const std::size_t used = DecodeOne(std::string_view(pending_).substr(pos));
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
}

void InputDecoder::Poll(Nanos now) {
  if ((pending_.empty() && !discarding_) || now - pendingSince_ < kEscTimeout) return;
  discarding_ = false;
  // What is left is one incomplete item. Alone, ESC is the Esc key and ESC O is Alt+O;
  // the rest of a cut-off sequence or character is dropped.
  if (pending_ == "\x1b")
    Emit(InputEvent::Key(KeyForChar(27)));
  else if (pending_ == "\x1bO")
    Emit(InputEvent::Key(AltKeyFor('O')));
  pending_.clear();
}

std::optional<InputDecoder::Nanos> InputDecoder::WaitLimit(Nanos now) const {
  if (pending_.empty() && !discarding_) return std::nullopt;
  const Nanos left = pendingSince_ + kEscTimeout - now;
  return left > Nanos{0} ? left : Nanos{0};
}

std::size_t InputDecoder::DecodeOne(std::string_view s) {
  const auto b = static_cast<std::uint8_t>(s[0]);
  if (b >= 0x80) return DecodeUtf8(s);
  if (b != kEsc) {
    Emit(InputEvent::Key(AsciiKey(b)));
    return 1;
  }
  if (s.size() == 1) return 0;
  const char c = s[1];
  if (c == '[') return DecodeCsi(s);
  if (c == 'O') return DecodeSs3(s);
  if (IsLetter(c)) {
    Emit(InputEvent::Key(AltKeyFor(c)));
    return 2;
  }
  // ESC before anything else is the Esc key, and the next byte starts afresh.
  Emit(InputEvent::Key(KeyForChar(27)));
  return 1;
}

std::size_t InputDecoder::DecodeCsi(std::string_view s) {
  if (s.size() < 3) return 0;
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E')
      if (auto k = Resolve(Named::kF1, s[3] - 'A' + 1, {})) Emit(InputEvent::Key(*k));
    return 4;
  }
  if (s[2] == 'M') {  // X10 mouse report, three raw bytes follow
    if (s.size() < 6) return 0;
    const int b = static_cast<std::uint8_t>(s[3]) - 32;
    const int col = static_cast<std::uint8_t>(s[4]) - 32, row = static_cast<std::uint8_t>(s[5]) - 32;
    if (row < 1 || col < 1) return 6;
    if ((b & 3) == 3 && !(b & 96)) {
      Emit(InputEvent::Move(row, col));
      Emit(InputEvent::Release(MouseDriver::kLeft));
      Emit(InputEvent::Release(MouseDriver::kRight));
    } else {
      MouseReport(b, row, col, false);
    }
    return 6;
  }
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (i >= kMaxSequence) {
      discarding_ = true;
      return i;
    }
    // rxvt ends shifted keys with '$', which is otherwise an intermediate byte.
    if ((c >= 0x40 && c <= 0x7E) || (c == '$' && i > 2)) {
      const std::string_view params = s.substr(2, i - 2);
      if (!params.empty() && params[0] == '<')
        SgrMouse(params.substr(1), static_cast<char>(c));
      else
        CsiKey(params, static_cast<char>(c));
      return i + 1;
    }
    if (c < 0x20 || c > 0x3F) return i;  // broken off: drop what came so far
  }
  return 0;
}

std::size_t InputDecoder::DecodeSs3(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (i >= kMaxSequence) {
      discarding_ = true;
      return i;
    }
    const char c = s[i];
    if ((c >= '0' && c <= '9') || c == ';') continue;
    if (c < 0x40 || c > 0x7E) return i;
    std::array<int, 4> n{};
    int count = 0;
    const Mods mods = ParseNumbers(s.substr(2, i - 2), n, count) ? ModsFrom(n[count > 1 ? 1 : 0]) : Mods{};
    if (c == 'M') {
      Emit(InputEvent::Key(KeyForChar(13)));  // keypad Enter
    } else if (c >= 'a' && c <= 'd') {        // rxvt's Ctrl+arrows
      static constexpr Named kArrows[] = {Named::kUp, Named::kDown, Named::kRight, Named::kLeft};
      Emit(InputEvent::Key(*Resolve(kArrows[c - 'a'], 0, {false, false, true})));
    } else {
      auto [key, fkey] = LetterKey(c);
      if (key != Named::kBackTab)
        if (auto k = Resolve(key, fkey, mods)) Emit(InputEvent::Key(*k));
    }
    return i + 1;
  }
  return 0;
}

void InputDecoder::CsiKey(std::string_view params, char final) {
  std::array<int, 4> n{};
  int count = 0;
  if (!ParseNumbers(params, n, count)) return;  // private or unknown replies
  Mods mods = ModsFrom(count > 1 ? n[1] : 1);
  std::pair<Named, int> key;
  if (final == '~' || final == '^' || final == '$') {
    key = TildeKey(n[0]);
    if (final == '^') mods.ctrl = true;
    if (final == '$') mods.shift = true;
  } else if (final >= 'a' && final <= 'd') {  // rxvt's Shift+arrows
    static constexpr Named kArrows[] = {Named::kUp, Named::kDown, Named::kRight, Named::kLeft};
    key = {kArrows[final - 'a'], 0};
  } else {
    key = LetterKey(final);
  }
  if (auto k = Resolve(key.first, key.second, mods)) Emit(InputEvent::Key(*k));
}

void InputDecoder::SgrMouse(std::string_view params, char final) {
  std::array<int, 4> n{};
  int count = 0;
  if ((final != 'M' && final != 'm') || !ParseNumbers(params, n, count) || count != 3) return;
  MouseReport(n[0], n[2], n[1], final == 'm');
}

void InputDecoder::MouseReport(int b, int row, int col, bool release) {
  if (row < 1 || col < 1 || (b & 128)) return;  // buttons 8 to 11: none the PC had
  Emit(InputEvent::Move(row, col));
  if (b & 32) return;  // motion
  if (b & 64) {
    // Buttons 4 and 5 are the wheel, up and down, and have no release; 6 and 7 turn it sideways.
    if (!release && (b & 3) < 2) Emit(InputEvent::Wheel((b & 3) == 0 ? -1 : 1));
    return;
  }
  const int button = b & 3;
  if (button != 0 && button != 2) return;  // the emulated mouse has two buttons
  const auto which = button == 0 ? MouseDriver::kLeft : MouseDriver::kRight;
  Emit(release ? InputEvent::Release(which) : InputEvent::Press(which));
}

std::size_t InputDecoder::DecodeUtf8(std::string_view s) {
  const std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(s[0]));
  if (len == 0) return 1;  // not a lead byte: drop it
  std::size_t have = 1;
  while (have < len && have < s.size() && IsUtf8Continuation(static_cast<unsigned char>(s[have]))) ++have;
  // Ended by the read: wait for the rest. Cut short by another byte: drop it, that byte starts afresh.
  if (have < len) return have == s.size() ? 0 : have;
  const Utf8Step step = NextUtf8(s);
  if (step.valid)
    if (auto code = Cp437FromUnicode(step.value)) Emit(InputEvent::Key({*code, 0}));
  return len;
}

}  // namespace tavix
