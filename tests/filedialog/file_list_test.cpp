#include "filedialog/file_list.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "console/console.h"
#include "dos/memory_dos.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/case_name.h"
#include "support/memory_folder.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

constexpr std::uint8_t kNormal = 0x30, kHigh = 0x1E;

class FileListTest : public ::testing::Test {
 protected:
  FileListTest() {
    machine.Mouse().installed = true;
    machine.Mouse().Show();
    machine.Mouse().MovedToCell(1, 1);  // away from the list, which would highlight what it points at
  }
  // Files F01.TXT, F02.TXT, ...
  void Files(int n) {
    for (int i = 1; i <= n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d.txt", i);
      dir.Write(name, "");
    }
  }
  void Run(std::string start = "*.*", int colour = -1) {
    spec = std::move(start);
    FILELIST(con, spec, 0, result, -1, 0, -1, field, colour, shown);
  }
  ScriptedBackend& Snap() {
    return backend.Then([this](Machine& m) { shot = m.Video(); });
  }
  std::string Place(int k) const {  // place 0..29
    return testing::RowText(shot, 10 + k % 10, 10 + 15 * (k / 10), 21 + 15 * (k / 10));
  }
  int ThumbCol() const {
    int found = 0;
    for (int c = 10; c <= 51; ++c)
      if (shot.Char(20, c) == 176 && shot.Attr(20, c) == kHigh) found = found == 0 ? c : -1;
    return found;
  }

  MemoryDos dos;
  testing::MemoryFolder dir{dos};
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  std::string spec;
  int result = -1;
  std::uint8_t field = 0;
  bool shown = true;
  VideoPage shot{};
};

TEST_F(FileListTest, OneFile) {
  Files(1);
  Snap().Char(13);
  Run();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(spec, "F01.TXT");
  EXPECT_EQ(ThumbCol(), 51);
  EXPECT_EQ(Place(0), "F01.TXT     ");
  EXPECT_TRUE(testing::RowAttrIs(shot, 10, 10, 21, kHigh));
  EXPECT_EQ(Place(1), std::string(12, ' '));
  EXPECT_EQ(testing::RowText(shot, 20, 10, 50), std::string(41, '\xB0'));
  EXPECT_TRUE(testing::RowAttrIs(shot, 20, 10, 50, kNormal));
  EXPECT_EQ(testing::RowText(shot, 4, 22, 70), "F01.TXT" + std::string(42, ' '));
  EXPECT_TRUE(testing::RowAttrIs(shot, 4, 22, 70, kNormal));
  EXPECT_EQ(field, kHigh);
}

TEST_F(FileListTest, FortyFiveEndAndHome) {
  Files(45);
  backend.Ext(scan::kEnd);
  VideoPage end{};
  backend.Then([&](Machine& m) { end = m.Video(); });
  backend.Ext(scan::kHome);
  Snap().Char(27);
  Run();
  EXPECT_EQ(result, 2);
  EXPECT_EQ(spec, "F01.TXT");
  EXPECT_EQ(testing::RowText(end, 10, 10, 21), "F21.TXT     ");
  EXPECT_EQ(testing::RowText(end, 14, 40, 51), "F45.TXT     ");
  EXPECT_TRUE(testing::RowAttrIs(end, 14, 40, 51, kHigh));
  EXPECT_EQ(testing::RowText(end, 15, 40, 51), std::string(12, ' '));
  EXPECT_EQ(Place(0), "F01.TXT     ");
  EXPECT_EQ(Place(29), "F30.TXT     ");
}

struct MoveCase {
  const char* name;
  int files;
  std::vector<std::uint8_t> scans;
  const char* highlighted;
  const char* firstShown;
  friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class FileListMoveTest : public FileListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FileListMoveTest, LandsOnTheRightName) {
  Files(GetParam().files);
  for (auto s : GetParam().scans) backend.Ext(s);
  Snap().Char(9);
  Run();
  EXPECT_EQ(result, 4);
  EXPECT_EQ(spec, GetParam().highlighted);
  EXPECT_EQ(Place(0), std::string(GetParam().firstShown) + "     ");
}

std::vector<std::uint8_t> Downs(int n, std::vector<std::uint8_t> then) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(n), scan::kDown);
  v.insert(v.end(), then.begin(), then.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileListMoveTest,
    ::testing::Values(MoveCase{"PageDown", 45, Downs(4, {scan::kPgDn}), "F35.TXT", "F11.TXT"},
                      MoveCase{"PageDownUp", 45, Downs(4, {scan::kPgDn, scan::kPgUp}), "F05.TXT", "F01.TXT"},
                      // From the third column: backs off so the last column is full, not empty.
                      MoveCase{"PageDownBacksOff", 45, Downs(20, {scan::kPgDn}), "F45.TXT", "F21.TXT"},
                      MoveCase{"PageDownBacksOffTwice", 31, Downs(20, {scan::kPgDn}), "F31.TXT", "F11.TXT"},
                      MoveCase{"RightToLast", 25, Downs(17, {scan::kRight}), "F25.TXT", "F01.TXT"},
                      MoveCase{"LeftToFirst", 25, Downs(6, {scan::kLeft}), "F01.TXT", "F01.TXT"},
                      MoveCase{"DownScrollsAColumn", 45, Downs(30, {}), "F31.TXT", "F11.TXT"},
                      MoveCase{"UpAtTopStays", 5, {scan::kUp}, "F01.TXT", "F01.TXT"}),
    testing::CaseName());

// A click on the track is one page towards the pointer, however the thumb moves with it.
struct TrackCase {
  const char* name;
  std::vector<std::uint8_t> scans;
  int col;  // on row 20
  const char* highlighted;
  const char* firstShown;
  friend void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }
};

class FileListTrackTest : public FileListTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(FileListTrackTest, OneClickIsOnePage) {
  Files(45);
  for (auto s : GetParam().scans) backend.Ext(s);
  backend.Click(20, GetParam().col);
  Snap().Char(9);
  Run();
  EXPECT_EQ(spec, GetParam().highlighted);
  EXPECT_EQ(Place(0), std::string(GetParam().firstShown) + "     ");
}

INSTANTIATE_TEST_SUITE_P(Table, FileListTrackTest,
                         ::testing::Values(TrackCase{"LeftOfTheThumb", Downs(3, {}), 12, "F01.TXT",
                                                     "F01.TXT"},  // thumb at 13
                                           TrackCase{"LeftOfTheThumbAtTheEnd", {scan::kEnd}, 20, "F15.TXT", "F11.TXT"},
                                           TrackCase{"RightOfTheThumb", {}, 30, "F31.TXT", "F11.TXT"},
                                           TrackCase{"OnTheThumb", Downs(3, {}), 13, "F04.TXT", "F01.TXT"}),
                         testing::CaseName());

TEST_F(FileListTest, LeavingCodes) {
  Files(3);
  backend.Ext(15);
  Run();
  EXPECT_EQ(result, 3);
  backend.MoveMouse(15, 60).Press(MouseDriver::kRight);
  Run();
  EXPECT_EQ(result, 2);
}

TEST_F(FileListTest, NothingMatchingEmptiesTheSpecification) {
  Files(3);
  Run("*.XYZ");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(spec, "");
  Run("");
  EXPECT_EQ(result, 0);
}

TEST_F(FileListTest, ReadOnlyFilesAreLeftOut) {
  Files(2);
  dos.SetReadOnly(dir.Below("f01.txt"));
  backend.Char(13);
  Run();
  EXPECT_EQ(spec, "F02.TXT");
}

TEST_F(FileListTest, MonoAttributes) {
  Files(1);
  Snap().Char(13);
  Run("*.*", 0);
  EXPECT_EQ(field, 0x0B);
  EXPECT_TRUE(testing::RowAttrIs(shot, 10, 10, 21, 0x0B));
  EXPECT_TRUE(testing::RowAttrIs(shot, 11, 10, 21, 0x70));
}

// Held below the list, the highlight moves by itself: one entry a tick from three rows away,
// one every two ticks closer.
TEST_F(FileListTest, HoldingBelowTheListRepeats) {
  for (auto [row, low, high] : {std::tuple{23, 9, 12}, std::tuple{21, 4, 6}}) {
    Files(45);
    machine.Mouse().MovedToCell(10, 12);
    machine.Mouse().Pressed(MouseDriver::kLeft);
    backend.MoveMouse(row, 12).AfterTicks(10).Release().Char(27);
    Run();
    const int reached = std::stoi(spec.substr(1, 2));
    EXPECT_GE(reached - 1, low) << row;
    EXPECT_LE(reached - 1, high) << row;
  }
}

}  // namespace
}  // namespace tavix
