/*
 * Tests how a directory scan fills the file and directory boxes, and how the dialog behaves in
 * very full, deep or closed directories. Some tests call SCANDIR directly and read its packed
 * records; others queue keys, run the whole dialog and check the result, the current directory and
 * the screen. SCANDIR works on a DialogState whose colours are split from an attribute beforehand.
 * The last fixture compares the single scan with two plain DOS searches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "console/records.h"
#include "filedialog/dialog_state.h"
#include "filedialog/scandir.h"
#include "support/dialog_fixture.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::kField;
using testing::kHot;
using testing::kNormal;

// SCANDIR on its own, on a dialog state of the viewer's colours, kept in `state`.
DialogState& ScanOnItsOwn(std::unique_ptr<DialogState>& state, Console& con, std::string& spec, std::uint8_t& field,
                          std::string& lastScan, bool& pointerShown) {
  // The state lives in the caller's pointer, so the returned reference stays valid until the next
  // scan replaces it.
  state = std::make_unique<DialogState>(
      DialogState{con, -1, spec, kNormal, kHot, field, 1, -2, 0, -1, -1, lastScan, pointerShown});
  SplitAttr(state->foreground, state->background, kNormal);
  SCANDIR(*state);
  return *state;
}

std::string Record(const std::vector<std::uint8_t>& block, int k) {
  // Records are numbered from 1 and are 12 characters wide, so the string gets that size before it
  // is filled.
  std::string r(12, ' ');
  GetRecord(block, k, r);
  return r;
}

class DialogDiskTest : public testing::DialogFixture {
 protected:
  DialogState& Scanned() { return ScanOnItsOwn(state_, con, spec_, field, lastScan, pointerShown); }
  std::string Contents(const std::string& dosName) {
    int handle = 0, error = 0;
    con.files.OpenFile(dosName, 0, 0, handle, error);
    // A failed open gives a text that equals no file's contents, so the comparison in
    // EveryShownAliasOpensItsOwnFile fails and shows the error number.
    if (error != 0) return "<error " + std::to_string(error) + ">";
    std::string buffer(64, '\0');
    int count = 0, status = 0;
    con.files.ReadText(handle, buffer, count, status);
    con.files.CloseFile(handle);
    return buffer.substr(0, static_cast<std::size_t>(count));
  }
  void ManyFiles(int n) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      // Leading zeros make name order and number order agree. Numbering starts at 0, so F00499 is
      // record 500.
      std::snprintf(name, sizeof name, "f%05d.txt", i);
      dir.Write(name, "");
    }
  }

  std::string spec_ = "*.*";
  std::unique_ptr<DialogState> state_;
};

// A backend that keeps every picture it is asked to show.
class PictureRecorder : public ScriptedBackend {
 public:
  void Present(Machine& machine) override {
    ScriptedBackend::Present(machine);
    pictures.push_back(machine.Video());
  }
  std::vector<VideoPage> pictures;
};

// The notice covers a slow disk only if it reaches the terminal while the scan runs: on a
// real one.
TEST(ScanNotice, IsShownWhileTheScanRuns) {
  testing::TempDir dir;
  dir.Write("a.txt", "");
  PosixDos dos = dir.Dos();
  PictureRecorder backend;
  Machine machine{backend, dos};
  Console con{machine};
  std::string spec = "*.*", lastScan;
  std::uint8_t field = kField;
  bool pointerShown = false;
  DialogState state{con, 0, spec, kNormal, kHot, field, 1, -2, 0, -1, -1, lastScan, pointerShown};
  SplitAttr(state.foreground, state.background, kNormal);
  SCANDIR(state);
  ASSERT_FALSE(backend.pictures.empty());
  // The first picture must already hold the notice; a scan that drew it without presenting it
  // would fail here.
  const VideoPage& shown = backend.pictures.front();
  EXPECT_EQ(testing::RowText(shown, 11, 32, 58), "Parsing disk directories...");
  EXPECT_EQ(shown.Attr(11, 32), 0x4E);
  // 0xCE is 0x4E with the blink bit 0x80 added; column 56 is the first of the three dots.
  EXPECT_EQ(shown.Attr(11, 56), 0xCE);
  EXPECT_EQ(testing::RowText(machine.Video(), 11, 32, 58).find("Parsing"), std::string::npos);  // gone after
}

TEST_F(DialogDiskTest, TenThousandFiles) {
  ManyFiles(10000);
  DialogState& s = Scanned();
  EXPECT_EQ(s.fileCount, 500);  // the first 500 found
  EXPECT_EQ(Record(s.files, 500), "F00499.TXT  ");
  EXPECT_EQ(lastScan, "*.*");

  // The list keeps the first thousand found, in order.
  backend.Key(AltKeyFor('F')).Char(' ').Ext(scan::kEnd).Char(13);
  // The opened list goes beyond the 500 records of SCANDIR: End reaches the thousandth name,
  // F00999.
  EXPECT_EQ(Run(), "F00999.TXT");
  backend.Key(AltKeyFor('F')).Char(' ').Ext(scan::kPgDn).Ext(scan::kPgDn).Char(13);
  // Two pages of 30 names from F00000 land on F00060.
  EXPECT_EQ(Run(), "F00060.TXT");
}

TEST_F(DialogDiskTest, SixHundredDirectories) {
  for (int i = 0; i < 600; ++i) dir.MakeDir("d" + std::to_string(1000 + i));
  DialogState& s = Scanned();
  // Fifty directories are kept, ".." and D1000 to D1048, and the drive entry makes 51.
  ASSERT_EQ(s.dirCount, 51);
  EXPECT_EQ(Record(s.dirs, 1), "..          ");
  EXPECT_EQ(Record(s.dirs, 2), "D1000       ");
  EXPECT_EQ(Record(s.dirs, 50), "D1048       ");
  EXPECT_EQ(Record(s.dirs, 51), "[-C-]       ");

  backend.Key(AltKeyFor('D')).Char(' ').Ext(scan::kEnd).Ext(scan::kUp).Char(13);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Cwd(), dir.Path() / "d1048");
}

// The lists as two searches of their own would fill them: every directory search entry with
// the directory bit (the first 50 after "."), and the first 500 files the pattern finds.
TEST_F(DialogDiskTest, TheRootHasNoDots) {
  dos.MakeDir("BBS");
  dos.SetCurrentDir("/");
  DialogState& s = Scanned();
  // More than one record means that the first is a directory and not the drive, which comes last.
  ASSERT_GT(s.dirCount, 1);
  EXPECT_NE(Record(s.dirs, 1).substr(0, 2), "..");
  EXPECT_NE(Record(s.dirs, 1).substr(0, 2), ". ");
  EXPECT_EQ(Record(s.dirs, s.dirCount), "[-C-]       ");
}

TEST_F(DialogDiskTest, EveryShownAliasOpensItsOwnFile) {
  const std::vector<std::string> hosts = {"my file.txt", "caf\xC3\xA9.txt", "Read.me", "READ.ME",
                                          "a very long file name.text"};
  for (const auto& h : hosts) dir.Write(h, h);
  std::set<std::string> opened;
  for (std::size_t k = 0; k < hosts.size(); ++k) {
    backend.Key(AltKeyFor('F')).Char(' ');
    for (std::size_t i = 0; i < k; ++i) backend.Ext(scan::kDown);
    Snap().Char(13);
    const std::optional<std::string> chosen = Run();
    ASSERT_TRUE(chosen.has_value());
    const int high = 10 + static_cast<int>(k);
    EXPECT_EQ(Row(high, 10, 21),
              chosen->substr(0, 12) + std::string(12 - std::min<std::size_t>(12, chosen->size()), ' '));
    EXPECT_EQ(Attr(high, 10), kField);
    EXPECT_EQ(Row(4, 22, 21 + static_cast<int>(chosen->size())), *chosen);
    opened.insert(Contents(*chosen));
  }
  EXPECT_EQ(opened, std::set<std::string>(hosts.begin(), hosts.end()));
}

TEST_F(DialogDiskTest, AnUnreadableDirectoryCannotBeEntered) {
  dir.MakeDir("locked");
  dos.SetAccess(dir.Below("locked"), {.list = false, .enter = false});
  backend.Key(AltKeyFor('D')).Char(' ').Ext(scan::kDown).Char(13);
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Cwd(), dir.Path());
  EXPECT_EQ(std::make_pair(cursor.row, cursor.col), std::make_pair(10, 58));
}

TEST_F(DialogDiskTest, AListableButUnreadableDirectoryShowsOnlyTheDrives) {
  dir.Write("shut/a.txt", "");
  // The directory can be entered but not listed, so the dialog opens there with an empty Files
  // box.
  dos.SetAccess(dir.Below("shut"), {.list = false, .enter = true});
  dos.SetCurrentDir(dir.Below("shut"));
  Snap().Char(27);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Row(10, 10, 21), std::string(12, ' '));
  EXPECT_EQ(Row(10, 58, 62), "[-C-]");
}

TEST_F(DialogDiskTest, AVeryDeepPathKeepsItsTailAndTheFrame) {
  std::filesystem::path deep = dir.Path();
  for (int i = 0; i < 9; ++i) deep /= "level" + std::to_string(i);
  dos.MakeDir(deep.string());
  dos.SetCurrentDir(deep.string());
  // Row 7 has 65 columns, 9 to 73, for the path. A longer path is shown as "C:\...", 6 characters,
  // followed by its last 59.
  ASSERT_GT(DosDir().size(), 65u);
  backend.Then([this](Machine& m) { shot = m.Video(); }).Key(AltKeyFor('D')).Char(' ').Char(13);
  VideoPage up{};
  backend.Then([&](Machine& m) { up = m.Video(); }).Char(27);
  EXPECT_EQ(Run(), "");
  // Enter on ".." has moved the current directory up by now, so the last part is put back to match
  // the earlier picture.
  const std::string path = DosDir() + "\\LEVEL8";  // where the dialog opened
  EXPECT_EQ(Row(7, 9, 14), "C:\\...");
  EXPECT_EQ(Row(7, 15, 73), path.substr(path.size() - 59));
  EXPECT_EQ(Char(7, 74), 179);
  EXPECT_EQ(Cwd(), deep.parent_path());
}

// The scan on the host's file system, which its one search of names and kinds is built for:
// links, dead links and directory entries that answer their kind without a stat.
class DialogOnHostTest : public ::testing::Test {
 protected:
  DialogState& Scanned(std::string spec) {
    spec_ = std::move(spec);
    return ScanOnItsOwn(state_, con, spec_, field_, lastScan_, pointerShown_);
  }

  testing::TempDir dir;
  PosixDos dos = dir.Dos();
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};

 private:
  std::string spec_, lastScan_;
  std::uint8_t field_ = kField;
  bool pointerShown_ = false;
  std::unique_ptr<DialogState> state_;
};

TEST_F(DialogOnHostTest, OneSearchFillsBothListsAsTwoWould) {
  // This makes 100 directories and 700 files without a leading dot, more than the limits of 50 and
  // 500, so the cuts are tested too.
  for (int i = 0; i < 700; ++i) {
    const std::string n = std::to_string(1000 + i);
    if (i % 7 == 0) dir.MakeDir("d" + n);
    dir.Write(i % 3 ? "f" + n + ".txt" : "long file " + n + ".Text", "");
    if (i % 50 == 0) dir.Write(".hidden" + n, "");
  }
  std::filesystem::create_directory_symlink("d1000", "linked dir");
  std::filesystem::create_symlink("f1001.txt", "linked.txt");
  // The targets d1000 and f1001.txt come from the loop's first two passes, while nothing called
  // nowhere is made, which leaves dead.txt a dead link.
  std::filesystem::create_symlink("nowhere", "dead.txt");
  auto found = [&](const std::string& spec, int mask) {
    std::vector<std::pair<std::string, bool>> all;
    FindState state;
    FindEntry entry;
    for (int e = dos.FindFirst(spec, mask, state, entry); e == 0; e = dos.FindNext(state, entry))
      all.emplace_back((entry.name + std::string(12, ' ')).substr(0, 12), entry.attr & dosattr::kDirectory);
    return all;
  };
  for (std::string spec : {"*.*", "*.TXT", "F1?2*.*", "LONGFI~1.TEX", "*.", "nodir\\*.*"}) {
    SCOPED_TRACE(spec);
    std::vector<std::string> dirs, files;
    // The directory list uses *.* whatever the file pattern is. "." is skipped only while the list
    // is empty, which relies on it coming first; after that the limit of 50 applies.
    for (auto [name, isDir] : found("*.*", dosattr::kDirectory))
      if (isDir && (dirs.empty() ? name != ".           " : dirs.size() < 50)) dirs.push_back(name);
    for (auto [name, isDir] : found(spec, 0))
      if (!isDir && files.size() < 500) files.push_back(name);
    // Sorting comes after the cut at 500: the limit counts files in search order, and sorting
    // first could keep different ones.
    std::sort(files.begin(), files.end());
    DialogState& s = Scanned(spec);
    ASSERT_EQ(s.fileCount, static_cast<int>(files.size()));
    for (int k = 1; k <= s.fileCount; ++k) EXPECT_EQ(Record(s.files, k), files[k - 1]) << k;
    ASSERT_EQ(s.dirCount, static_cast<int>(dirs.size()) + 1);
    // The loop stops before the last record, which is the drive.
    for (int k = 1; k < s.dirCount; ++k) EXPECT_EQ(Record(s.dirs, k), dirs[k - 1]) << k;
  }
}

}  // namespace
}  // namespace tavix
