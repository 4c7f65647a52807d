#include "export/file_info_panel.h"

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "document/program_state.h"
#include "export/file_ending.h"
#include "export/repairs.h"
#include "widgets/button_bar.h"
#include "widgets/window.h"

namespace tavix {
namespace {

constexpr std::uint8_t kLabelAttr = 0x5B, kValueAttr = 0x5E;
constexpr int kLabelCol = 20, kValuesEnd = 50;
constexpr int kFailureTone = 2, kRepairedTone = 8;

constexpr const char* kLabels[] = {
    "Selected file    : ", "File date        : ", "File time        : ", "Current size     : ",
    "Attributes       : ", "End of file mark : ", "Ending CR/LF     : ",
};

void Value(Console& con, const std::string& text, int row, int col) {
  con.screen.PrintAt(text, row, col, kValueAttr, 0, -1);
}

void DrawFrame(Console& con) {
  WindowSettings window;
  window.top = 5, window.left = 15, window.bottom = 13, window.right = 55;
  window.style = 1;
  window.foreground = 11;
  window.background = 5;
  window.explode = -1;
  window.shadow = -2;
  window.titleColour = 12;
  window.page = 0;
  window.directWrite = -1;
  WINDOW(con, window);
  int row = 6;
  for (const char* label : kLabels) con.screen.PrintAt(label, row++, kLabelCol, kLabelAttr, 0, -1);
}

// The file's name as the dialog lists it: its short alias where its own is no 8.3 name.
std::string DosName(Console& con, const std::string& name) {
  int error = 0;
  con.files.FindFirst(name, 0x16, error);
  std::string found(12, ' ');
  int length = 0;
  if (error == 0) con.files.FoundName(found, length);
  return error == 0 && length > 0 ? found.substr(0, static_cast<std::size_t>(length)) : name;
}

void ShowDetails(Console& con, const std::string& shownName, const FileInfoRecord& info) {
  Value(con, FormatName(shownName), 6, 39);
  Value(con, FormatDate(info.year, info.month, info.day), 7, 43);
  Value(con, FormatTime(info.hour, info.minute, info.second), 8, 43);
  const std::string size = FormatSize(info.size);
  Value(con, size, 9, kValuesEnd + 1 - static_cast<int>(size.size()));
  Value(con, FormatAttributes(info.attr), 10, 46);
}

// Opens the file as the repairs will, and reads how it ends. Nothing when it cannot be opened.
bool ReadFlags(Console& con, const std::string& name, EndingFlags& flags) {
  int handle = 0, error = 0;
  con.files.OpenFile(name, 2, 1, handle, error);
  if (error != 0) return false;
  FileEnding ending;
  error = ReadEnding(con.files, con.machine.Disk(), handle, ending);
  con.files.CloseFile(handle);
  flags = ending.flags;
  return error == 0;
}

void ShowDetails(Console& con, const std::string& name) {
  FileInfoRecord info;
  con.files.FileInfo(name, info);
  ShowDetails(con, DosName(con, name), info);
}

void RunPanel(Console& con, ProgramState& state) {
  DrawFrame(con);
  if (const std::optional<StandardInput>& in = state.standardInput) {
    // Nothing on the disk to mend: refused as a read-only file is.
    const FindEntry& d = in->details;
    const auto word = [](int n) { return static_cast<std::uint16_t>(n); };
    ShowDetails(
        con, std::string(kStandardInputName),
        {word(d.year), word(d.month), word(d.day), word(d.hour), word(d.minute), word(d.second), 0, 0, d.attr, d.size});
    con.input.PlaySound(kFailureTone);
    return;
  }
  const std::string name = CurrentFileName(state.fileSpec);
  for (;;) {
    ShowDetails(con, name);
    EndingFlags flags;
    if (!ReadFlags(con, name, flags)) {
      con.input.PlaySound(kFailureTone);
      return;
    }
    Value(con, YesNo(flags.endOfFile), 11, 48);
    Value(con, YesNo(flags.crLf), 12, 48);
    const std::vector<std::string> labels = {EndOfFileLabel(flags), CrLfLabel(flags), std::string(kExitLabel)};
    if (state.mousePresent) {
      ProgramPointer(con.input, state).Show();
      con.input.MouseLimit(20, 13, 20, 65);
      con.input.MouseSetPos(20, 14);
    }
    int choice = 0;
    BUTTONBAR(con, state.barDescriptor, state.barButtons, labels, choice, state.pointerShown);
    if (choice != 1 && choice != 2) break;
    // The details are written again next, and the pointer must not be on the screen then.
    ProgramPointer(con.input, state).Hide();
    Dos& dos = con.machine.Disk();
    const int error =
        choice == 1 ? RepairEndOfFile(con.files, dos, name, flags) : RepairCrLf(con.files, dos, name, flags);
    // After a failure the panel shows the ending as it now is, so the user can try again.
    con.input.PlaySound(error == 0 ? kRepairedTone : kFailureTone);
  }
  ProgramPointer(con.input, state).Hide();
  state.printColour = {7, 0};
}

}  // namespace

std::string CurrentFileName(std::string_view fileSpec) {
  const std::size_t cut = fileSpec.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? fileSpec : fileSpec.substr(cut + 1));
}

void SetUpFileInfoBar(ProgramState& state) {
  state.barDescriptor = ButtonBarDescriptor(state.mousePresent);
  state.barButtons = FileInfoButtonTable();
}

void FileInfoCommand(Console& con, ProgramState& state) {
  ProgramPointer(con.input, state).Hide();
  state.commandScreen.emplace();
  con.screen.SaveRect(*state.commandScreen, 1, 1, 25, 80, 0, 0);
  RunPanel(con, state);
  con.screen.RestoreRect(*state.commandScreen, 1, 1, 25, 80, 0, 0);
  state.commandScreen.reset();
}

}  // namespace tavix
