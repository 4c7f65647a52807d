#include "console/line_editor.h"

#include <algorithm>
#include <utility>

#include "console/input.h"
#include "machine/machine.h"

namespace tavix {
namespace {

constexpr int kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7;
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19;
constexpr int kCtrlV = 22, kCtrlX = 24, kCtrlY = 25, kEsc = 27, kCtrlBackspace = 127;

int CharClass(int ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return 0x01;
  if (ch >= '0' && ch <= '9') return 0x02;
  if (ch == ' ') return 0x20;
  if (ch >= 33 && ch <= 126) return 0x04;
  if (ch >= 128) return 0x10;
  return 0;
}

// The WordStar keys that stand for extended keys, as their scan codes; 0 for none.
int CtrlAsExtended(int ascii) {
  switch (ascii) {
    case kCtrlS: return scan::kLeft;
    case kCtrlD: return scan::kRight;
    case kCtrlA: return scan::kCtrlLeft;
    case kCtrlF: return scan::kCtrlRight;
    case kCtrlG: return scan::kDel;
    case kCtrlE: return scan::kUp;
    case kCtrlX: return scan::kDown;
    case kCtrlR: return scan::kPgUp;
    case kCtrlC: return scan::kPgDn;
    default: return 0;
  }
}

int QuickAsExtended(int ascii) {
  switch (ascii) {
    case kCtrlS: return scan::kHome;
    case kCtrlD: return scan::kEnd;
    case kCtrlY: return scan::kCtrlEnd;
    default: return 0;
  }
}

bool StartsWord(const std::string& text, int q) {
  const auto i = static_cast<std::size_t>(q);
  return text[i - 1] == ' ' && text[i] != ' ';
}

}  // namespace

void LineEditor::EditOptions(std::string_view fill, int exitOnOther, int beepOnRefusal,
                             int beepWhenFull, int fast) {
  if (!fill.empty()) fill_ = fill.front();
  exitOnOther_ = exitOnOther != 0;
  beepOnRefusal_ = beepOnRefusal != 0;
  beepWhenFull_ = beepWhenFull != 0;
  fast_ = fast != 0;
}

void LineEditor::EditStart(int startColumn, int exitWhenFull) {
  startColumn_ = startColumn;
  exitWhenFull_ = exitWhenFull != 0;
}

void LineEditor::EditKeys(int capitals, int tabExits) {
  capitals_ = capitals != 0;
  tabExits_ = tabExits != 0;
}

void LineEditor::EditLine(std::string& text, int& length, int allowedClasses, int mustFill,
                          std::uint8_t attr, int& exitKey) {
  const int width = static_cast<int>(text.size());
  exitKey = 0;
  if (width == 0) return;

  Cursor& cursor = m_.GetCursor();
  const int row = cursor.row, col = cursor.col;
  const std::uint8_t savedStart = cursor.startLine, savedEnd = cursor.endLine;
  length = std::clamp(length, 0, width);
  int pos = std::clamp(startColumn_ - 1, 0, length);

  // Monochrome adapters never snow, so the first draw there lets every later one go fast.
  if (m_.videoMode == 7) fast_ = true;

  auto draw = [&] {
    VideoPage& page = m_.Video();
    for (int i = 0; i < width && col + i <= kScreenCols; ++i) {
      page.Char(row, col + i) = i < length ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])
                                           : static_cast<std::uint8_t>(fill_);
      page.Attr(row, col + i) = attr;
    }
    cursor.row = row;
    cursor.col = std::min(col + pos, kScreenCols);
  };
  auto setShape = [&] {
    const bool mono = m_.videoMode == 7;
    const bool insert = (m_.Keys().flags & kbflag::kInsert) != 0;
    cursor.startLine = static_cast<std::uint8_t>(insert ? 0 : (mono ? 10 : 4));
    cursor.endLine = static_cast<std::uint8_t>(mono ? 13 : 7);
  };
  auto refuse = [&] {
    if (beepOnRefusal_) m_.Beep();
  };
  auto deleteAt = [&](int at) {
    auto first = text.begin() + at, last = text.begin() + length;
    std::copy(first + 1, last, first);
    *(last - 1) = ' ';
    --length;
  };
  // Whether the edit may end with this key.
  auto finish = [&](int key) {
    if (mustFill && length < width) {
      refuse();
      return false;
    }
    exitKey = key;
    return true;
  };
  auto type = [&](int ch) {
    if (pos >= width) {
      if (beepWhenFull_) m_.Beep();
      return;
    }
    if (allowedClasses == 0) return;
    if ((CharClass(ch) & allowedClasses) == 0) return refuse();
    const auto at = text.begin() + pos;
    if (m_.Keys().flags & kbflag::kInsert) {
      if (length == width) return;
      std::copy_backward(at, text.begin() + length, text.begin() + length + 1);
      ++length;
    } else if (pos == length) {
      ++length;
    }
    *at = static_cast<char>(ch);
    ++pos;
  };
  // Acts on an extended key; true when it ends the edit.
  auto extended = [&](int scanCode) {
    switch (scanCode) {
      case scan::kLeft: pos = std::max(pos - 1, 0); break;
      case scan::kRight: pos = std::min(pos + 1, length); break;
      case scan::kHome: pos = 0; break;
      case scan::kEnd: pos = length; break;
      case scan::kCtrlLeft: {
        int q = pos - 1;
        while (q >= 1 && !StartsWord(text, q)) --q;
        pos = std::max(q, 0);
        break;
      }
      case scan::kCtrlRight: {
        int q = pos + 1;
        while (q <= length - 1 && !StartsWord(text, q)) ++q;
        pos = q <= length - 1 ? q : length;
        break;
      }
      case scan::kDel:
        if (pos < length) deleteAt(pos);
        break;
      case scan::kCtrlEnd:
        std::fill(text.begin() + pos, text.begin() + length, ' ');
        length = pos;
        break;
      case scan::kIns: setShape(); break;
      default:
        if (exitOnOther_ || (scanCode == scan::kTab && tabExits_)) return finish(-scanCode);
        refuse();
        break;
    }
    return false;
  };

  Input input(m_);
  draw();
  setShape();
  bool quick = false;  // Ctrl-Q came before this key
  for (;;) {
    int ascii = 0, scanCode = 0, left = 0, right = 0;
    input.WaitInput(0, ascii, scanCode, left, right);
    if (capitals_ && ascii >= 'a' && ascii <= 'z') ascii -= 'a' - 'A';
    const bool afterQ = std::exchange(quick, false);
    bool done = false;
    if (afterQ && QuickAsExtended(ascii)) {
      done = extended(QuickAsExtended(ascii));
    } else if (ascii == 0) {
      done = extended(scanCode);
    } else if (CtrlAsExtended(ascii)) {
      done = extended(CtrlAsExtended(ascii));
    } else if (ascii == kBackspace || ascii == kCtrlBackspace) {
      if (pos == 0) {
        refuse();
      } else {
        deleteAt(--pos);
      }
    } else if (ascii == kCtrlV) {
      m_.Keys().flags ^= kbflag::kInsert;
      setShape();
    } else if (ascii == kEnter || ascii == kEsc) {
      done = finish(ascii);
    } else if (ascii == kTab) {
      if (tabExits_) {
        done = finish(kTab);
      } else {
        refuse();
      }
    } else if (ascii == kCtrlQ) {
      quick = true;
    } else if (ascii < 32) {
      refuse();
    } else {
      type(ascii);
      if (exitWhenFull_ && length == width) {
        exitKey = 0;
        done = true;
      }
    }
    draw();
    if (done) break;
  }
  cursor.startLine = savedStart;
  cursor.endLine = savedEnd;
}

}  // namespace tavix
