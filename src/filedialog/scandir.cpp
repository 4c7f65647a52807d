#include "filedialog/scandir.h"

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/records.h"
#include "dos/short_names.h"
#include "filedialog/dialog_state.h"
#include "filedialog/dwindow.h"
#include "filedialog/pointer_discipline.h"
#include "widgets/window.h"

namespace tavix {
namespace {

constexpr int kPathRow = 7;
constexpr int kPathCol = 9;
constexpr int kPathCells = 65;  // columns 9 to 73, the panel's interior

void BlankBox(DialogState& s, int top, int left, int bottom, int right) {
  int style = 0, explode = 0, shadow = 0;
  std::string title;
  DWINDOW(s.image, top, left, bottom, right, style, s.foreground, s.background, explode, shadow, 0, title);
}

// A path too long for the panel shows its end, so the current directory's name stays in view
// and the frame stays whole.
std::string PathLine(char drive, const std::string& dir) {
  std::string path = std::string(1, drive) + ":\\" + dir;
  if (static_cast<int>(path.size()) > kPathCells) {
    const std::string head = path.substr(0, 3) + "...";
    path = head + path.substr(path.size() - (kPathCells - head.size()));
  }
  path.append(20, ' ');
  if (static_cast<int>(path.size()) > kPathCells) path.resize(kPathCells);
  return path;
}

std::string FoundRecord(FileServices& files) {
  std::string name(kRecordLength, ' ');
  int length = 0;
  files.FoundName(name, length);
  name.resize(kRecordLength, ' ');
  return name;
}

bool IsDirectory(FileServices& files) { return (files.FoundAttr() & dosattr::kDirectory) != 0; }

// The file pattern when it names the current directory, else empty. Its files are
// the entries of the directory search that match it and are no directories, so one search
// fills both lists.
std::string_view PatternHere(std::string_view spec) {
  spec = spec.substr(0, spec.find('\0'));  // as the file services take it
  const bool here = spec.find_first_of("\\/:") == std::string_view::npos;
  return here && spec.find_first_of("*?") != std::string_view::npos ? spec : std::string_view();
}

std::string_view Trimmed(const std::string& record) { return std::string_view(record).substr(0, record.find(' ')); }

// Directory records from every entry, and file records from those that match `pattern`
// unless it is empty. Only names and kinds are read, so no file is looked at on its own.
void CollectEntries(DialogState& s, std::string_view pattern) {
  FileServices& files = s.con.files;
  std::span<std::uint8_t> dirBlock(s.dirs), fileBlock(s.files);
  int error = 0;
  files.FindNames("*.*", dosattr::kDirectory, error);
  for (bool first = true; error == 0; files.FindNext(error), first = false) {
    std::string name = FoundRecord(files);
    if (IsDirectory(files)) {
      if (first ? name.compare(0, 2, ". ") != 0 : s.dirCount < kMaxScanDirs) PutRecord(dirBlock, ++s.dirCount, name);
    } else if (!pattern.empty() && s.fileCount < kMaxScanFiles && MatchesWildcard(pattern, Trimmed(name))) {
      PutRecord(fileBlock, ++s.fileCount, name);
    }
  }
}

void CollectFiles(DialogState& s) {
  FileServices& files = s.con.files;
  std::span<std::uint8_t> block(s.files);
  int error = 0;
  files.FindNames(s.spec, 0, error);
  if (error != 0) return;
  if (!IsDirectory(files)) PutRecord(block, ++s.fileCount, FoundRecord(files));
  for (files.FindNext(error); error == 0; files.FindNext(error)) {
    if (IsDirectory(files)) continue;
    if (s.fileCount == kMaxScanFiles) break;
    PutRecord(block, ++s.fileCount, FoundRecord(files));
  }
}

void CollectDrives(DialogState& s) {
  std::span<std::uint8_t> block(s.dirs);
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (s.con.files.DriveSize(std::string(1, letter)) > 0)
      PutRecord(block, ++s.dirCount, std::string("[-") + letter + "-]       ");
  }
}

}  // namespace

void SCANNOTICE(Console& con) {
  WindowSettings notice = ScanProgressWindow();
  WINDOW(con, notice);
  con.screen.Locate(11, 32);
  con.screen.PrintAt("Parsing disk directories", 11, 32, 0x4E, 0, -1);
  con.screen.PrintAt("...", 11, 56, 0xCE, 0, -1);
  con.screen.Locate(11, 59);
  // Shown now: the scan that follows does not wait for input, which is when pages are shown.
  con.machine.Present();
}

void SCANDIR(DialogState& s) {
  s.lastScanSpec = s.spec;
  SCANNOTICE(s.con);
  BlankBox(s, 11, 10, 18, 51);
  BlankBox(s, 11, 58, 18, 70);

  std::string drive(1, ' ');
  s.con.drives.GetDrive(drive);
  std::string dir(64, ' ');
  int length = 0;
  s.con.drives.GetDir(dir, length);
  s.drive = drive[0];
  s.dir = dir.substr(0, static_cast<std::size_t>(length));
  PutImageText(s.image, PathLine(s.drive, s.dir), kPathRow, kPathCol, s.normal);

  s.fileCount = 0;
  s.dirCount = 0;
  const std::string_view pattern = PatternHere(s.spec);
  CollectEntries(s, pattern);
  if (pattern.empty()) CollectFiles(s);
  SortRecords(s.files, kRecordLength, 1, kRecordLength, s.fileCount);

  std::string record;
  for (int k = 1; k <= s.fileCount && k <= 30; ++k) {
    record.assign(kRecordLength, ' ');
    GetRecord(s.files, k, record);
    PutImageText(s.image, record, 10 + (k - 1) % 10, 10 + 15 * ((k - 1) / 10), s.normal);
  }
  CollectDrives(s);
  for (int k = 1; k <= s.dirCount && k <= 10; ++k) {
    record.assign(kRecordLength, ' ');
    GetRecord(s.dirs, k, record);
    PutImageText(s.image, record, 9 + k, 58, s.normal);
  }

  s.ToScreen();
  PlaceCursor(s.con, 4, 22 + static_cast<int>(s.spec.size()));
}

}  // namespace tavix
