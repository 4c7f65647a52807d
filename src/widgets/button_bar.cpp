/*
 * Runs a row of buttons as a modal dialog: it saves the screen, composes the window and buttons in
 * an image, shows that image, reads keys and clicks until there is a result, and puts the screen
 * back. Open has to come first, because it fills the saved image that Close restores and the focus
 * order that Wait moves through. Settings travel as plain integers in a descriptor and a button
 * table. The functions at the end build both from named fields.
 */
#include "widgets/button_bar.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/pointer.h"
#include "console/records.h"

namespace tavix {
namespace {

constexpr char kHelp[] = "Press TAB or ShiftTAB to select; press Enter";
constexpr int kEsc = 27, kEnter = 13, kTab = 9, kShiftTabScan = 15;

struct Brackets {
  std::string open, close;
};

// Both brackets are two characters wide in all styles. The offsets of 2 in EndCol, PlaceCursor,
// Wait and Hit depend on that.
Brackets BracketsFor(int style) {
  if (style == 2) return {"( ", " )"};
  if (style == 3) return {"\xB3 ", " \xB3"};
  return {"< ", " >"};
}

class Bar {
 public:
  // The count is the smallest of what row 0 claims, the rows after it and the labels, so no loop
  // runs past a short list: a claim of 3 with two labels gives 2. The table must have its row 0
  // before a Bar is built.
  Bar(Console& con, WindowDescriptor& d, const ButtonTable& buttons, const std::vector<std::string>& labels)
      : con_(con),
        d_(d),
        buttons_(buttons),
        labels_(labels),
        count_(std::min({buttons[0][0], static_cast<int>(buttons.size()) - 1, static_cast<int>(labels.size())})),
        brackets_(BracketsFor(buttons[0][1])),
        frameAttr_(MakeAttr(d[6], d[7])),
        mouse_(d[0] != 0) {}

  int Count() const { return count_; }
  int Row(int b) const { return buttons_[static_cast<std::size_t>(b)][1]; }
  int Col(int b) const { return buttons_[static_cast<std::size_t>(b)][2]; }
  // Gives the column of the closing bracket. "Exit" at column 59 has its label in 61-64, so the
  // bracket starts at 59 + 4 + 2 = 65.
  int EndCol(int b) const { return Col(b) + static_cast<int>(Label(b).size()) + 2; }
  // Buttons count from 1 because row 0 of the table is its header, while labels count from 0.
  const std::string& Label(int b) const { return labels_[static_cast<std::size_t>(b - 1)]; }

  void Open(ScreenImage& saved, bool& pointerShown) {
    Pointer pointer(con_.input, mouse_, pointerShown);
    pointer.Hide();
    con_.screen.SaveScreen(saved, d_[11], d_[12]);
    ScreenImage compose = saved;
    // Drawing clears the shadow; putting it back makes every opening look alike.
    const int explode = d_[8], shadow = d_[9];
    // A descriptor carries no title, but DWINDOW3 needs a string that it can clear.
    std::string noTitle;
    DWINDOW3(compose, d_, noTitle);
    d_[8] = explode, d_[9] = shadow;
    for (int b = 1; b <= count_; ++b) {
      const auto attr = static_cast<std::uint8_t>(buttons_[static_cast<std::size_t>(b)][3]);
      PutImageText(compose, brackets_.open + Label(b) + brackets_.close, Row(b), Col(b), attr);
    }
    if (count_ >= 1) {
      const auto marker = static_cast<std::uint8_t>(d_[14]);
      PutImageText(compose, brackets_.open, Row(1), Col(1), marker);
      PutImageText(compose, brackets_.close, Row(1), EndCol(1), marker);
      // The line goes on the row above the buttons, and only if the first button stands on the
      // bottom row of the interior.
      if (Row(1) == d_[3]) DrawSeparator(compose);
    }
    // This must come before PlaceCursor, which looks up the focused button in the sorted order.
    SortFocusOrder();
    con_.screen.RestoreScreen(compose, d_[11], d_[12]);
    // The help text is 44 characters long. With columns 8 to 73 the pad is (65 - 44) / 2 = 10, so
    // the text starts at column 19; a narrower window gets no pad.
    const int pad = std::max((d_[4] - d_[2] - 44) / 2, 0);
    con_.screen.PrintAt(std::string(static_cast<std::size_t>(pad), ' ') + kHelp, d_[1], d_[2] + 1, frameAttr_, d_[11],
                        d_[12]);
    pointer.Show();
    focus_ = 0;
    PlaceCursor();
  }

  int Wait() {
    for (;;) {
      int ascii = 0, scan = 0, left = 0, right = 0;
      con_.input.PollInput(mouse_ ? -1 : 0, ascii, scan, left, right);
      if (ascii == kEsc) return -1;
      int row = 0, col = 0;
      if (ascii == kEnter) {
        // Enter is turned into a click on the first character of the focused label, so keys and
        // mouse share the rules in Hit. With no button in the focus order the position stays 0, 0
        // and the result is 0.
        if (!order_.empty()) row = Row(Focused()), col = Col(Focused()) + 2;
        return Hit(row, col);
      }
      // A click outside the labels ends the wait too, with result 0.
      if (left > 0) {
        con_.input.MousePos(row, col);
        return Hit(row, col);
      }
      // Without this the remainder below would divide by zero.
      if (order_.empty()) continue;
      // Both directions wrap. Going back adds n first so that the value stays non-negative: from
      // place 0 of 3, (0 + 3 - 1) % 3 is 2.
      const int n = static_cast<int>(order_.size());
      if (ascii == kTab)
        MoveFocus((focus_ + 1) % n);
      else if (ascii == 0 && scan == kShiftTabScan)
        MoveFocus((focus_ + n - 1) % n);
    }
  }

  void Close(const ScreenImage& saved, bool& pointerShown) {
    PointerHidden hidden(Pointer(con_.input, mouse_, pointerShown));
    con_.screen.RestoreScreen(saved, d_[11], d_[12]);
  }

 private:
  int Focused() const { return order_[static_cast<std::size_t>(focus_)]; }

  void DrawSeparator(ScreenImage& compose) {
    // The end pieces must join the frame's sides, which are double in styles 2 and 3. A blank
    // frame has no sides to join, so the line runs straight through.
    const bool doubleSides = d_[5] == 2 || d_[5] == 3;
    const char start = d_[5] == 0 ? '\xC4' : doubleSides ? '\xC7' : '\xC3';
    const char end = d_[5] == 0 ? '\xC4' : doubleSides ? '\xB6' : '\xB4';
    const auto width = static_cast<std::size_t>(std::max(d_[4] - d_[2] + 1, 0));
    PutImageText(compose, start + std::string(width, '\xC4') + end, d_[3] - 1, d_[2] - 1, frameAttr_);
  }

  void SortFocusOrder() {
    std::vector<std::int16_t> keys, index;
    for (int b = 1; b <= count_; ++b) {
      // Buttons with key 0 get an entry here as well, so that button b's key stays at place b - 1.
      // Only index leaves them out: keys 2, 0, 1 give the focus order 3, 1.
      keys.push_back(static_cast<std::int16_t>(buttons_[static_cast<std::size_t>(b)][0]));
      if (keys.back() != 0) index.push_back(static_cast<std::int16_t>(b));
    }
    SortIndexByInt(keys, index, static_cast<int>(index.size()));
    order_.assign(index.begin(), index.end());
  }

  void PlaceCursor() {
    if (order_.empty()) return;
    con_.screen.Locate(Row(Focused()), Col(Focused()) + 2);
    con_.screen.CursorShape(6, 7);
  }

  // Takes a place in the focus order, not a button number, and needs a non-empty order; Wait
  // checks that before calling.
  void MoveFocus(int to) {
    focus_ = to;
    for (int b = 1; b <= count_; ++b) {
      const auto attr = b == Focused() ? static_cast<std::uint8_t>(d_[14]) : frameAttr_;
      con_.screen.PrintAt(brackets_.open, Row(b), Col(b), attr, d_[11], d_[12]);
      con_.screen.PrintAt(brackets_.close, Row(b), EndCol(b), attr, d_[11], d_[12]);
    }
    PlaceCursor();
  }

  // Only the label's own characters count, not the brackets.
  int Hit(int row, int col) {
    // The search covers the focus order, so a button with key 0 cannot be clicked either.
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const int b = order_[k];
      if (Row(b) != row || col < Col(b) + 2 || col > EndCol(b) - 1) continue;
      focus_ = static_cast<int>(k);
      const int action = buttons_[static_cast<std::size_t>(b)][4];
      if (action < 0) return -1;
      if (action <= 1) return 0;
      // The action's own value is not returned. In the file information table, actions 3 and 4
      // give 1 and 2, their places in the order.
      return static_cast<int>(k) + 1;
    }
    return 0;
  }

  Console& con_;
  WindowDescriptor& d_;
  const ButtonTable& buttons_;
  const std::vector<std::string>& labels_;
  int count_;
  Brackets brackets_;
  std::uint8_t frameAttr_;
  bool mouse_;
  std::vector<int> order_;  // button numbers in focus order
  int focus_ = 0;           // place in order_
};

}  // namespace

void BUTTONBAR(Console& con, WindowDescriptor& bar, const ButtonTable& buttons, const std::vector<std::string>& labels,
               int& result, bool& pointerShown) {
  // The Bar constructor reads row 0, so this test comes first. Both early returns leave result as
  // the caller set it.
  if (buttons.empty()) return;
  Bar b(con, bar, buttons, labels);
  if (b.Count() <= 0) return;
  // Read before Open, which moves the cursor and changes its shape.
  const Cursor cursorBefore = con.machine.GetCursor();
  ScreenImage saved;
  b.Open(saved, pointerShown);
  result = b.Wait();
  b.Close(saved, pointerShown);
  con.screen.Locate(cursorBefore.row, cursorBefore.col);
  con.screen.CursorShape(cursorBefore.startLine, cursorBefore.endLine);
}

// The values are placed by position and nearly all are plain integers, so two swapped entries
// would still compile. The order must match the indexes that Bar and DWINDOW3 use.
WindowDescriptor BarDescriptor(const BarSettings& s) {
  const WindowSettings& b = s.box;
  return {s.mouse ? -1 : 0, b.top,    b.left,        b.bottom, b.right,       b.style,  b.foreground, b.background,
          b.explode,        b.shadow, b.titleColour, b.page,   b.directWrite, s.unread, s.focusAttr};
}

ButtonTable MakeButtonTable(int bracketStyle, const std::vector<ButtonSpec>& buttons) {
  ButtonTable table{{static_cast<int>(buttons.size()), bracketStyle, 0, 0, 0}};
  for (const ButtonSpec& b : buttons) table.push_back({b.orderKey, b.row, b.col, b.attr, b.action});
  return table;
}

// The three interior rows have fixed uses: help text on 18, separator on 19, buttons on 20.
WindowDescriptor ButtonBarDescriptor(bool mousePresent) {
  WindowSettings box;
  box.top = 18, box.left = 8, box.bottom = 20, box.right = 73;
  box.style = frame::kSingle, box.foreground = 11, box.background = 4;
  box.explode = 0, box.shadow = shadow::kGreyLowerLeft, box.titleColour = 0;
  box.page = 0, box.directWrite = -1;
  return BarDescriptor({.mouse = mousePresent, .box = box, .unread = 78, .focusAttr = 0x4E});
}

ButtonTable FileInfoButtonTable() {
  constexpr std::uint8_t kButton = 0x4B;
  return MakeButtonTable(0, {
                                {.orderKey = 1, .row = 20, .col = 12, .attr = kButton, .action = 3},
                                {.orderKey = 2, .row = 20, .col = 34, .attr = kButton, .action = 4},
                                {.orderKey = 3, .row = 20, .col = 59, .attr = kButton, .action = -1},
                            });
}

// Labels must follow the order of the table rows. Given the fixed columns, label1 has room for 18
// characters and label2 for 21 before the next button's bracket.
ButtonSet FileInfoButtons(const std::string& label1, const std::string& label2) {
  return {FileInfoButtonTable(), {label1, label2, "Exit"}};
}

}  // namespace tavix
