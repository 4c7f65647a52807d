/*
 * Drives BUTTONBAR with scripted keys and clicks, then checks the video page, the cursor, the
 * mouse pointer and the result it hands back. The call returns only once the bar has closed, so a
 * test queues its input on the backend first, with Then callbacks between events to inspect the
 * open bar, and starts the bar last. ExpectFocus is the shared check of which button holds the
 * focus. Tests that need their own descriptor or machine call BUTTONBAR directly instead of
 * through Run.
 */
#include "widgets/button_bar.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/console.h"
#include "scripted/scripted_backend.h"
#include "support/golden_screen.h"
#include "support/null_dos.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

using testing::RowAttrIs;
using testing::RowText;

// Tab, Enter and Esc are sent with Char; Shift+Tab, Right and F1 are extended codes and must go
// through Ext.
constexpr int kTab = 9, kEnter = 13, kEsc = 27, kShiftTab = 15, kRight = 77, kF1 = 59;

// The file information panel's bar over a screen of text.
class ButtonBarTest : public ::testing::Test {
 protected:
  ButtonBarTest() {
    machine.Mouse().installed = true;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) Page().Char(r, c) = 'x', Page().Attr(r, c) = 0x07;
    // A hidden cursor away from the bar makes its restoration visible, since the open bar shows
    // the cursor on row 20.
    con.screen.Locate(3, 4);
    con.screen.HideCursor();
  }
  VideoPage& Page() { return machine.Video(); }
  // The result starts at 99, a value no test expects, so a bar that closed without setting it
  // would fail the comparison.
  int Run(bool mouse = true) {
    WindowDescriptor bar = ButtonBarDescriptor(mouse);
    int result = 99;
    BUTTONBAR(con, bar, set.table, set.labels, result, pointerShown);
    return result;
  }
  // The focused button's brackets are in the marker colour, the others in the frame's.
  void ExpectFocus(const VideoPage& p, int focused) {
    // Bracket columns, both inclusive. "Remove EOF" has 10 characters: bracket at 12, space at 13,
    // label at 14 to 23, space at 24, bracket at 25.
    const int from[] = {12, 34, 59}, to[] = {25, 49, 66};
    for (int b = 0; b < 3; ++b) {
      const std::uint8_t attr = b == focused ? 0x4E : 0x4B;
      EXPECT_TRUE(RowAttrIs(p, 20, from[b], from[b] + 1, attr)) << b;
      EXPECT_TRUE(RowAttrIs(p, 20, to[b] - 1, to[b], attr)) << b;
      EXPECT_TRUE(RowAttrIs(p, 20, from[b] + 2, to[b] - 2, 0x4B)) << b;
    }
    EXPECT_EQ(machine.GetCursor().row, 20);
    EXPECT_EQ(machine.GetCursor().col, from[focused] + 2);
    EXPECT_TRUE(machine.GetCursor().Visible());
  }

  // Declaration order matters: the machine is built from the backend and the DOS stub, and the
  // console from the machine.
  testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  ButtonSet set = FileInfoButtons("Remove EOF", "Remove CR/LF");
  bool pointerShown = false;
};

TEST_F(ButtonBarTest, OpensComposedOverTheScreenAndClosesWithoutATrace) {
  // Copies taken before the bar opens, because the page itself is overwritten while it is up.
  const VideoPage before = Page();
  const Cursor cursorBefore = machine.GetCursor();
  backend.Then([&](Machine& m) {
    const VideoPage& p = m.Video();
    // The framed bar over the screen, its shadow to the lower left with the text under it
    // kept, the first button focused.
    EXPECT_TRUE(testing::MatchesGolden(p, "button_bar_file_info"));
    ExpectFocus(p, 0);
    EXPECT_TRUE(m.Mouse().PointerVisible());
    EXPECT_TRUE(pointerShown);
  });
  backend.Char(kEsc);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Page(), before);
  EXPECT_EQ(machine.GetCursor(), cursorBefore);
  EXPECT_TRUE(machine.Mouse().PointerVisible());
  EXPECT_TRUE(pointerShown);
}

TEST_F(ButtonBarTest, TabAndShiftTabMoveTheFocusRoundTheButtons) {
  // The focus number is captured by value, as the callback runs inside Run, long after this call's
  // parameter is gone.
  auto expect = [&](int focused) { return [this, focused](Machine& m) { ExpectFocus(m.Video(), focused); }; };
  backend.Char(kTab).Then(expect(1)).Char(kTab).Then(expect(2)).Char(kTab).Then(expect(0));
  // Shift+Tab on the first button wraps to the third, then steps back to the second.
  backend.Ext(kShiftTab).Then(expect(2)).Ext(kShiftTab).Then(expect(1));
  VideoPage atSecond;
  backend.Then([&](Machine& m) { atSecond = m.Video(); });
  backend.Ext(kRight).Char('a').Ext(kF1).Press(MouseDriver::kRight).Release(MouseDriver::kRight);
  backend.Then([&](Machine& m) {
    EXPECT_EQ(m.Video(), atSecond);  // other keys and right presses change nothing
    ExpectFocus(m.Video(), 1);
  });
  backend.Char(kEnter);
  EXPECT_EQ(Run(), 2);
}

TEST_F(ButtonBarTest, ResultsOfKeysAndClicks) {
  // A click counts only on the label's own characters, columns 14 to 23 and 36 to 47 for the first
  // two buttons. The brackets, the padding and the rest of the bar close it with 0.
  struct Case {
    const char* what;
    std::function<void(ScriptedBackend&)> script;
    int result;
  } cases[] = {
      {"Enter on the first", [](ScriptedBackend& b) { b.Char(kEnter); }, 1},
      {"Enter on the second", [](ScriptedBackend& b) { b.Char(kTab).Char(kEnter); }, 2},
      {"Enter on Exit", [](ScriptedBackend& b) { b.Ext(kShiftTab).Char(kEnter); }, -1},
      {"arrows then Enter", [](ScriptedBackend& b) { b.Ext(kRight).Char('r').Char(kEnter); }, 1},
      {"click on a label's first character", [](ScriptedBackend& b) { b.Click(20, 14); }, 1},
      {"click on a label's last character", [](ScriptedBackend& b) { b.Click(20, 47); }, 2},
      {"click on Exit", [](ScriptedBackend& b) { b.Click(20, 62); }, -1},
      {"click on an opening bracket", [](ScriptedBackend& b) { b.Click(20, 12); }, 0},
      {"click on the space after the label", [](ScriptedBackend& b) { b.Click(20, 24); }, 0},
      {"click on the bar beside the buttons", [](ScriptedBackend& b) { b.Click(20, 30); }, 0},
      {"click on the help text row", [](ScriptedBackend& b) { b.Click(18, 40); }, 0},
  };
  // Each case gets its own backend and machine, so unread events or screen contents can't carry
  // over into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::NullDos d;
    ScriptedBackend b;
    Machine m{b, d};
    m.Mouse().installed = true;
    Console cn{m};
    c.script(b);
    WindowDescriptor bar = ButtonBarDescriptor(true);
    int result = 99;
    bool shown = false;
    BUTTONBAR(cn, bar, set.table, set.labels, result, shown);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(ButtonBarTest, WithoutAMouseClicksAreNotLookedAtAndThePointerStaysHidden) {
  // Column 40 lies inside the second label, so a click that was read would have closed the bar
  // before Enter could give 1.
  backend.Click(20, 40).Then([](Machine& m) { EXPECT_FALSE(m.Mouse().PointerVisible()); });
  backend.Char(kEnter);
  EXPECT_EQ(Run(false), 1);
  EXPECT_FALSE(machine.Mouse().PointerVisible());
  EXPECT_FALSE(pointerShown);
}

TEST_F(ButtonBarTest, EveryOpeningShowsTheShadow) {
  // One descriptor serves both openings, so anything the first changes in it would show in the
  // second.
  WindowDescriptor bar = ButtonBarDescriptor(true);
  int result = 0;
  for (int opening = 1; opening <= 2; ++opening) {
    backend.Then([opening](Machine& m) { EXPECT_EQ(m.Video().Attr(22, 5), 0x08) << opening; });
    backend.Char(kEsc);
    BUTTONBAR(con, bar, set.table, set.labels, result, pointerShown);
  }
  EXPECT_EQ(bar[9], -2);
}

TEST_F(ButtonBarTest, NoButtonsReturnsAtOnce) {
  const VideoPage before = Page();
  // The table's first number is the button count, here 0; the caller's result then keeps its 7.
  ButtonTable none{{0, 0, 0, 0, 0}};
  WindowDescriptor bar = ButtonBarDescriptor(true);
  int result = 7;
  BUTTONBAR(con, bar, none, {}, result, pointerShown);  // a poll would end the empty script
  EXPECT_EQ(result, 7);
  EXPECT_EQ(Page(), before);
}

TEST_F(ButtonBarTest, FocusOrderFollowsTheOrderKeysAndSkipsZero) {
  // Keys 5, 0, 2: the third button comes first, the second never takes the focus.
  set.table = {{3, 2, 0, 0, 0}, {5, 20, 12, 0x4B, 2}, {0, 20, 34, 0x4B, 2}, {2, 20, 59, 0x4B, 2}};
  set.labels = {"One", "Two", "Six"};
  backend.Then([](Machine& m) {
    EXPECT_EQ(m.GetCursor().col, 61);
    EXPECT_EQ(RowText(m.Video(), 20, 12, 18), "( One )");
    EXPECT_TRUE(RowAttrIs(m.Video(), 20, 12, 13, 0x4E));  // the table's first gets the marker
  });
  // The cursor stands two columns right of the opening bracket: 12 gives 14 and 59 gives 61. Tab
  // alternates between these and never stops at 36.
  backend.Char(kTab).Then([](Machine& m) { EXPECT_EQ(m.GetCursor().col, 14); });
  backend.Char(kTab).Then([](Machine& m) { EXPECT_EQ(m.GetCursor().col, 61); });
  backend.Click(20, 37);  // the unfocusable button is no hit
  EXPECT_EQ(Run(), 0);
  // The click ended the first run, so the second needs input of its own.
  backend.Char(kTab).Char(kEnter);
  EXPECT_EQ(Run(), 2);
}

}  // namespace
}  // namespace tavix
