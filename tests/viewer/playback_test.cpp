// --baud in the view: the page builds up on the emulated machine's clock as the bytes came,
// following the drawing down; any key shows the whole document at once and does nothing else.
#include <gtest/gtest.h>

#include "dialects/registry.h"
#include "document/build_up.h"
#include "support/viewer_fixture.h"

namespace tavix {
namespace {

constexpr int kBaud = 2400;
const std::chrono::nanoseconds kTick = std::chrono::duration_cast<std::chrono::nanoseconds>(Machine::kTick);

class PlaybackTest : public testing::ViewerFixture {
 protected:
  PlaybackTest() { program.State().baud = kBaud; }

  // Rows 2 to 24 against the page a canvas shows following its last row, cell by cell (past
  // its rows a blank on black); the first cell that differs, or "".
  std::string PageDiffers(const Canvas& canvas) const {
    const int first = std::max(0, canvas.Rows() - 23);
    for (int row = 2; row <= 24; ++row)
      for (int col = 1; col <= 80; ++col) {
        const int r = first + row - 2;
        const std::uint8_t ch = machine.Video().Char(row, col), attr = machine.Video().Attr(row, col);
        const bool same = r < canvas.Rows() && col <= canvas.Width() ? Cell{ch, attr} == canvas.At(r, col - 1)
                                                                     : ch == ' ' && (attr & 0xF0) == 0;
        if (!same) return "row " + std::to_string(row) + " column " + std::to_string(col);
      }
    return "";
  }

  // At `ticks` and a half since the start: the page shows the bytes come by tick `ticks`.
  void ExpectPageAt(const std::string& art, int ticks, int& checked) {
    At(ticks).During([this, art, ticks, &checked](Machine&) {
      const std::uint64_t come = BytesBy(ticks * kTick, kBaud);
      SCOPED_TRACE("tick " + std::to_string(ticks) + ", " + std::to_string(come) + " bytes");
      EXPECT_EQ(PageDiffers(Decode(Dialect::kAnsi, std::string_view(art).substr(0, come)).canvas), "");
      ++checked;
    });
  }

  // The script at `ticks` and a half since the start (and after what comes before).
  ScriptedBackend& At(int ticks) {
    const std::chrono::nanoseconds at = ticks * kTick + kTick / 2;
    backend.After(at - last_);
    last_ = at;
    return backend;
  }

  std::chrono::nanoseconds last_{0};
};

// Lines of colour, more than a page of them.
std::string Art() {
  std::string art = "\x1b[2J";
  for (int i = 0; i < 40; ++i)
    art += "\x1b[1;3" + std::to_string(i % 8) + "mrow " + std::to_string(i) + " of the art\r\n";
  return art;
}

TEST_F(PlaybackTest, TheCanvasBuildsUpAndAKeyShowsItWhole) {
  const std::string art = Art();
  dir.Write("ART.ANS", art);
  int checked = 0;
  ExpectPageAt(art, 0, checked);
  ExpectPageAt(art, 3, checked);
  ExpectPageAt(art, 20, checked);  // past a page: the page has followed the drawing down
  ExpectPageAt(art, 41, checked);
  // 'X' would end the program: here it only shows the rest.
  backend.AfterTicks(3).Char('X').Then([&](Machine& m) {
    EXPECT_LT(m.Ticks() * kTick, TimeOf(art.size(), kBaud));
    EXPECT_EQ(PageDiffers(*program.Doc().CanvasOf()), "");
    EXPECT_EQ(program.View().first, program.Doc().CanvasOf()->Rows() - 22);
    ++checked;
  });
  EXPECT_FALSE(Run("ART.ANS"));  // the script ran out in the view, not at an exit
  EXPECT_EQ(checked, 5);
}

// Ctrl-C leaves at once, restoring the screen as X does in the view.
TEST_F(PlaybackTest, CtrlCLeaves) {
  dir.Write("ART.ANS", Art());
  const VideoPage before = machine.Video();
  backend.AfterTicks(3).Char(kInterruptKey);
  const auto end = Run("ART.ANS");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(end->keepFirst, 0);
  EXPECT_EQ(machine.Video(), before);
  EXPECT_LT(machine.Ticks() * kTick, TimeOf(Art().size(), kBaud));
}

TEST_F(PlaybackTest, WithoutAKeyItPlaysToTheEnd) {
  const std::string art = "\x1b[1;33mshort\x1b[0m and \x1b[44msweet\x1b[0m\r\n";
  dir.Write("ART.ANS", art);
  bool checked = false;
  backend.Then([&](Machine& m) {
    EXPECT_GE(m.Ticks() * kTick + kTick, TimeOf(art.size(), kBaud));
    EXPECT_EQ(PageDiffers(*program.Doc().CanvasOf()), "");
    checked = true;
  });
  Run("ART.ANS");
  EXPECT_TRUE(checked);
}

// PCBoard's own lines in the view's layout: each drawn once it has come, the one arriving as
// far as it has, its codes unshown until whole.
TEST_F(PlaybackTest, BoardLinesArriveInTheViewsLayout) {
  std::string doc;
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) {
    lines.push_back("@X1" + std::string(1, "ABCDE"[i % 5]) + "line " + std::to_string(i) + " on the board");
    doc += lines.back() + "\r\n";
  }
  dir.Write("DOC.PCB", doc);
  int checked = 0;
  for (const int ticks : {2, 9, 30, 50}) {
    At(ticks).During([&, ticks](Machine&) {
      const std::uint64_t come = BytesBy(ticks * kTick, kBaud);
      std::vector<std::string> shown;  // what each line that has begun shows
      std::uint64_t at = 0;
      for (const std::string& line : lines) {
        if (at >= come) break;
        std::string part = line.substr(0, static_cast<std::size_t>(come - at));
        if (part.size() < 4) part.clear();  // its colour code not yet whole
        shown.push_back(part.size() > 4 ? part.substr(4) : "");
        at += line.size() + 2;
      }
      const std::size_t first = shown.size() > 23 ? shown.size() - 23 : 0;
      for (int row = 2; row <= 24; ++row) {
        const std::size_t n = first + static_cast<std::size_t>(row - 2);
        const std::string want = n < shown.size() ? shown[n] : "";
        EXPECT_EQ(Row(row).substr(0, want.size() + 1), want + " ") << "tick " << ticks << " row " << row;
        if (!want.empty()) {
          EXPECT_EQ(Attr(row, 1), 0x10 + 10 + static_cast<int>(n % 5)) << "row " << row;
        }
      }
      ++checked;
    });
  }
  backend.AfterTicks(200).Then([&](Machine&) {
    EXPECT_EQ(program.View().first, 8);
    EXPECT_EQ(Row(24).substr(0, 25), "line 29 on the board     ");
    ++checked;
  });
  Run("DOC.PCB");
  EXPECT_EQ(checked, 5);
}

}  // namespace
}  // namespace tavix
