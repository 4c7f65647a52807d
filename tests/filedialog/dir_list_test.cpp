#include "filedialog/dir_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "console/console.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/null_dos.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

constexpr std::uint8_t kEntry = 0x30, kHigh = 0x1E;

class DirListTest : public ::testing::Test {
 protected:
  DirListTest() {
    machine.Mouse().installed = true;
    machine.Mouse().Show();
  }
  // Records D01, D02, ... each blank-filled to 12.
  void Records(int n) {
    count = n;
    records.clear();
    for (int i = 1; i <= n; ++i) {
      std::string name = (i < 10 ? "D0" : "D") + std::to_string(i);
      name.resize(12, ' ');
      records.insert(records.end(), name.begin(), name.end());
    }
  }
  void Run() {
    int ascii = 0, scan = 0;
    DIRLIST(con, -1, name, records, count, result, ascii, scan, 10, 57, 19, kEntry, kEntry, kHigh, 0, -1, shown);
  }
  ScriptedBackend& Snap() {
    return backend.Then([this](Machine& m) { shot = m.Video(); });
  }
  // The highlighted entry's row, or 0.
  int HighRow() const {
    for (int r = 10; r <= 19; ++r)
      if (testing::RowAttrIs(shot, r, 57, 70, kHigh)) return r;
    return 0;
  }
  int ThumbRow() const {
    int found = 0;
    for (int r = 11; r <= 18; ++r)
      if (shot.Char(r, 72) == 176 && shot.Attr(r, 72) == kHigh) found = found == 0 ? r : -1;
    return found;
  }
  std::string Entry(int row) const { return testing::RowText(shot, row, 57, 70); }

  testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  std::vector<std::uint8_t> records;
  int count = 0;
  std::string name = "keep";
  int result = 0;
  bool shown = true;
  VideoPage shot{};
};

TEST_F(DirListTest, ThreeEntries) {
  Records(3);
  backend.Ext(scan::kPgDn).Ext(scan::kPgUp);
  VideoPage paged{};
  backend.Then([&](Machine& m) { paged = m.Video(); });
  backend.Ext(scan::kEnd);
  Snap().Char(13);
  Run();
  EXPECT_TRUE(testing::RowAttrIs(paged, 10, 57, 70, kHigh));  // the paging keys changed nothing
  EXPECT_EQ(name, "D03");
  EXPECT_EQ(HighRow(), 12);
  EXPECT_EQ(ThumbRow(), 18);
  EXPECT_EQ(shot.Attr(11, 72), kEntry);
  EXPECT_EQ(Entry(10), " D01          ");
  EXPECT_EQ(Entry(12), " D03          ");
}

TEST_F(DirListTest, TwentyEntriesThumbs) {
  Records(20);
  std::vector<int> thumbs;
  auto look = [&] {
    backend.Then([&](Machine& m) {
      shot = m.Video();
      thumbs.push_back(ThumbRow());
    });
  };
  look();
  for (int i = 0; i < 9; ++i) backend.Ext(scan::kDown);
  look();
  backend.Ext(scan::kEnd);
  look();
  backend.Char(27);
  Run();
  EXPECT_EQ(thumbs, (std::vector<int>{11, 14, 18}));
  EXPECT_EQ(name, "");
}

TEST_F(DirListTest, PageDownThenUp) {
  Records(20);
  for (int i = 0; i < 3; ++i) backend.Ext(scan::kDown);
  backend.Ext(scan::kPgDn);
  VideoPage afterDown{};
  backend.Then([&](Machine& m) { afterDown = m.Video(); });
  backend.Ext(scan::kPgUp);
  Snap().Char(9);
  Run();
  EXPECT_EQ(testing::RowText(afterDown, 10, 57, 70), " D11          ");
  EXPECT_TRUE(testing::RowAttrIs(afterDown, 10, 57, 70, kHigh));
  EXPECT_EQ(testing::RowText(afterDown, 19, 57, 70), " D20          ");
  EXPECT_EQ(Entry(10), " D01          ");
  EXPECT_EQ(HighRow(), 19);
  EXPECT_EQ(Entry(19), " D10          ");
  EXPECT_EQ(name, "");
}

TEST_F(DirListTest, LeavingKeysGiveAnEmptyName) {
  for (KeyWord k : {KeyWord{27, 1}, KeyWord{9, 15}, KeyWord{0, 15}}) {
    Records(3);
    name = "keep";
    backend.Key(k);
    Run();
    EXPECT_EQ(name, "") << int(k.ascii) << "," << int(k.scan);
    EXPECT_EQ(result, 0);
  }
  name = "keep";
  backend.MoveMouse(15, 30).Press(MouseDriver::kRight);
  Run();
  EXPECT_EQ(name, "");
}

TEST_F(DirListTest, AClickOutsideGivesItsCodeAndLeavesTheName) {
  Records(3);
  backend.MoveMouse(22, 20).AfterTicks(1).Press();
  Run();
  EXPECT_EQ(result, 7);
  EXPECT_EQ(name, "keep");
}

TEST_F(DirListTest, AClickHighlightsAndASecondClickChooses) {
  Records(5);
  const auto rest = std::chrono::milliseconds(80);
  backend.MoveMouse(12, 60).After(rest).Press().After(rest).Release().After(rest);
  Snap().AfterTicks(20).Press();
  Run();
  EXPECT_EQ(HighRow(), 12);
  EXPECT_EQ(name, "D03");
}

TEST_F(DirListTest, TheWheelMovesTheHighlightThreeEntriesANotch) {
  Records(20);
  backend.Wheel(12, 60, 2);
  Snap().Wheel(12, 60, -1).Wheel(12, 60, 5).Char(13);
  Run();
  EXPECT_EQ(HighRow(), 16);  // D07: the list opened on its first entry, not the one pointed at
  EXPECT_EQ(name, "D19");
}

TEST_F(DirListTest, NoRecordsReturnsAtOnce) {
  count = 0;
  Run();  // would throw ScriptEnded had it waited for input
  EXPECT_EQ(name, "");
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace tavix
