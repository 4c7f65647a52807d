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
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return charclass::kLetters;
  if (ch >= '0' && ch <= '9') return charclass::kDigits;
  if (ch == ' ') return charclass::kSpace;
  if (ch >= 33 && ch <= 126) return charclass::kOthers;
  if (ch >= 128) return charclass::kHigh;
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

void LineEditor::EditOptions(std::string_view fill, int exitOnOther, int beepOnRefusal, int beepWhenFull, int fast) {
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

// One run of EditLine: the field, the text and the place being edited, and the editor's
// settings it runs with.
class LineEditor::Session {
 public:
  Session(LineEditor& editor, std::string& text, int& length, int allowedClasses, int mustFill, std::uint8_t attr,
          int& exitKey)
      : m_(editor.m_),
        editor_(editor),
        text_(text),
        length_(length),
        allowed_(allowedClasses),
        mustFill_(mustFill != 0),
        attr_(attr),
        exitKey_(exitKey),
        width_(static_cast<int>(text.size())),
        cursor_(m_.GetCursor()),
        row_(cursor_.row),
        col_(cursor_.col) {}

  void Run() {
    const std::uint8_t savedStart = cursor_.startLine, savedEnd = cursor_.endLine;
    length_ = std::clamp(length_, 0, width_);
    pos_ = std::clamp(editor_.startColumn_ - 1, 0, length_);
    // Monochrome adapters never snow, so the first draw there lets every later one go fast.
    if (m_.videoMode == 7) editor_.fast_ = true;

    Input input(m_);
    Draw();
    SetShape();
    for (;;) {
      int ascii = 0, scanCode = 0, left = 0, right = 0;
      input.WaitInput(0, ascii, scanCode, left, right);
      if (editor_.capitals_ && ascii >= 'a' && ascii <= 'z') ascii -= 'a' - 'A';
      const bool done = Key(ascii, scanCode);
      Draw();
      if (done) break;
    }
    cursor_.startLine = savedStart;
    cursor_.endLine = savedEnd;
  }

 private:
  // Acts on one key; true when it ends the edit.
  bool Key(int ascii, int scanCode) {
    const bool afterQ = std::exchange(quick_, false);
    if (afterQ && QuickAsExtended(ascii)) return Extended(QuickAsExtended(ascii));
    if (ascii == 0) return Extended(scanCode);
    if (CtrlAsExtended(ascii)) return Extended(CtrlAsExtended(ascii));
    switch (ascii) {
      case kBackspace:
      case kCtrlBackspace:
        if (pos_ == 0)
          Refuse();
        else
          DeleteAt(--pos_);
        return false;
      case kCtrlV:
        m_.Keys().flags ^= kbflag::kInsert;
        SetShape();
        return false;
      case kEnter:
      case kEsc: return Finish(ascii);
      case kTab:
        if (editor_.tabExits_) return Finish(kTab);
        Refuse();
        return false;
      case kCtrlQ: quick_ = true; return false;
      default: break;
    }
    if (ascii < 32) {
      Refuse();
      return false;
    }
    Type(ascii);
    if (editor_.exitWhenFull_ && length_ == width_) {
      exitKey_ = 0;
      return true;
    }
    return false;
  }

  // Acts on an extended key; true when it ends the edit.
  bool Extended(int scanCode) {
    switch (scanCode) {
      case scan::kLeft: pos_ = std::max(pos_ - 1, 0); break;
      case scan::kRight: pos_ = std::min(pos_ + 1, length_); break;
      case scan::kHome: pos_ = 0; break;
      case scan::kEnd: pos_ = length_; break;
      case scan::kCtrlLeft: WordLeft(); break;
      case scan::kCtrlRight: WordRight(); break;
      case scan::kDel:
        if (pos_ < length_) DeleteAt(pos_);
        break;
      case scan::kCtrlEnd:
        std::fill(text_.begin() + pos_, text_.begin() + length_, ' ');
        length_ = pos_;
        break;
      case scan::kIns: SetShape(); break;
      default:
        if (editor_.exitOnOther_ || (scanCode == scan::kTab && editor_.tabExits_)) return Finish(-scanCode);
        Refuse();
        break;
    }
    return false;
  }

  void WordLeft() {
    int q = pos_ - 1;
    while (q >= 1 && !StartsWord(text_, q)) --q;
    pos_ = std::max(q, 0);
  }

  void WordRight() {
    int q = pos_ + 1;
    while (q <= length_ - 1 && !StartsWord(text_, q)) ++q;
    pos_ = q <= length_ - 1 ? q : length_;
  }

  void Type(int ch) {
    if (pos_ >= width_) {
      if (editor_.beepWhenFull_) m_.Beep();
      return;
    }
    if (allowed_ == 0) return;
    if ((CharClass(ch) & allowed_) == 0) return Refuse();
    const auto at = text_.begin() + pos_;
    if (m_.Keys().flags & kbflag::kInsert) {
      if (length_ == width_) return;
      std::copy_backward(at, text_.begin() + length_, text_.begin() + length_ + 1);
      ++length_;
    } else if (pos_ == length_) {
      ++length_;
    }
    *at = static_cast<char>(ch);
    ++pos_;
  }

  void DeleteAt(int at) {
    auto first = text_.begin() + at, last = text_.begin() + length_;
    std::copy(first + 1, last, first);
    *(last - 1) = ' ';
    --length_;
  }

  // Whether the edit may end with this key.
  bool Finish(int key) {
    if (mustFill_ && length_ < width_) {
      Refuse();
      return false;
    }
    exitKey_ = key;
    return true;
  }

  void Refuse() {
    if (editor_.beepOnRefusal_) m_.Beep();
  }

  void Draw() {
    VideoPage& page = m_.Video();
    for (int i = 0; i < width_ && col_ + i <= kScreenCols; ++i) {
      page.Char(row_, col_ + i) = i < length_ ? static_cast<std::uint8_t>(text_[static_cast<std::size_t>(i)])
                                              : static_cast<std::uint8_t>(editor_.fill_);
      page.Attr(row_, col_ + i) = attr_;
    }
    cursor_.row = row_;
    cursor_.col = std::min(col_ + pos_, kScreenCols);
  }

  void SetShape() {
    const bool mono = m_.videoMode == 7;
    const bool insert = (m_.Keys().flags & kbflag::kInsert) != 0;
    cursor_.startLine = static_cast<std::uint8_t>(insert ? 0 : (mono ? 10 : 4));
    cursor_.endLine = static_cast<std::uint8_t>(mono ? 13 : 7);
  }

  Machine& m_;
  LineEditor& editor_;
  std::string& text_;
  int& length_;
  const int allowed_;
  const bool mustFill_;
  const std::uint8_t attr_;
  int& exitKey_;
  const int width_;
  Cursor& cursor_;
  const int row_, col_;  // where the field starts
  int pos_ = 0;          // the cursor's place in the text
  bool quick_ = false;   // Ctrl-Q came before this key
};

void LineEditor::EditLine(std::string& text, int& length, int allowedClasses, int mustFill, std::uint8_t attr,
                          int& exitKey) {
  exitKey = 0;
  if (text.empty()) return;
  Session(*this, text, length, allowedClasses, mustFill, attr, exitKey).Run();
}

}  // namespace tavix
