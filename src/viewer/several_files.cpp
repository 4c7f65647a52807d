// Several files named on the command line, viewed in turn.
#include "console/console.h"
#include "viewer/tavix.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

constexpr int kFileNotFound = 53, kBadFilename = 64, kAccessDenied = 75;

}  // namespace

void Tavix::ClearForFile() {
  HidePointer();
  state_.printColour = {7, 0};
  text_.ClearScreen();
  DrawTitleBar(con_, "");
  DrawStatusBar(con_);
}

int Tavix::SelectEntry(std::size_t k) {
  // Each name is read from where the program started, as the first one was.
  con_.drives.SetDrive(std::string(1, state_.startDrive));
  int ignored = 0;
  con_.drives.ChangeDir(state_.startDir, ignored);
  state_.fileSpec = files_[k];
  state_.direct = true;
  // A pattern or a directory opens no dialog here: every name of the list is a file's.
  if (HasWildcard(state_.fileSpec)) return kBadFilename;
  FileInfoRecord info{};
  con_.files.FileInfo(state_.fileSpec, info);
  const bool directory = info.year != 0 && (info.attr & 0x10) != 0;
  ResolveSpecification();
  if (directory) return kAccessDenied;  // as DOS says of a directory opened as a file
  return state_.openName.empty() ? kFileNotFound : 0;
}

bool Tavix::TryEntry(std::size_t k, bool ends) {
  HidePointer();
  int code = SelectEntry(k);
  // Loaded beside the document shown, which stays should this one fail.
  Document next;
  if (code == 0) code = next.Load(con_.files, state_.openName, ReadingOf());
  if (code != 0) {
    ShowLoadFailure(LoadFailureText(code, next), ends);
    return false;
  }
  document_ = std::move(next);
  fileIndex_ = k;
  match_.reset();
  ShowDocument();
  return true;
}

void Tavix::OpenFirst() {
  for (std::size_t k = 0; k < files_.size(); ++k) {
    if (k > 0) ClearForFile();
    if (TryEntry(k, k + 1 == files_.size())) return;
  }
}

bool Tavix::OtherFile(int step) {
  const auto inList = [&](std::ptrdiff_t k) { return k >= 0 && k < static_cast<std::ptrdiff_t>(files_.size()); };
  std::ptrdiff_t k = static_cast<std::ptrdiff_t>(fileIndex_) + step;
  if (files_.size() < 2 || !inList(k)) return false;

  // The view as it is, for when no file that way opens.
  HidePointer();
  const ProgramState& st = state_;
  const struct {
    std::string fileSpec, openName, workingSpec, namePattern, infoName;
    bool direct;
    Colour printColour;
  } names{st.fileSpec, st.openName, st.workingSpec, st.namePattern, st.infoName, st.direct, st.printColour};
  std::string drive(1, ' ');
  con_.drives.GetDrive(drive);
  std::string dir(64, ' ');
  int length = 0;
  con_.drives.GetDir(dir, length);
  RectBuffer screen;
  con_.screen.SaveRect(screen, 1, 1, 25, 80, 0, 0);
  const Cursor cursor = con_.machine.GetCursor();

  for (; inList(k); k += step) {
    ClearForFile();
    if (TryEntry(static_cast<std::size_t>(k), false)) return true;
  }
  state_.fileSpec = names.fileSpec;
  state_.openName = names.openName;
  state_.workingSpec = names.workingSpec;
  state_.namePattern = names.namePattern;
  state_.infoName = names.infoName;
  state_.direct = names.direct;
  state_.printColour = names.printColour;
  con_.drives.SetDrive(drive);
  int ignored = 0;
  con_.drives.ChangeDir("\\" + dir.substr(0, static_cast<std::size_t>(length)), ignored);
  con_.screen.RestoreRect(screen, 1, 1, 25, 80, 0, 0);
  con_.machine.GetCursor() = cursor;
  return true;
}

}  // namespace tavix
