/*
 * Carries a run from start-up to its end: the screen and the start directory are recorded, the
 * named file is resolved, and then viewing and the file dialog alternate. What is to be opened
 * passes between these steps in state_. Endings go through EndProgram, which throws to Run from
 * whatever depth it was called at. StartUp has to come first, because EndProgram returns to the
 * drive and directory recorded there.
 */
#include "viewer/tavix.h"

#include <utility>

#include "console/console.h"
#include "console/path_text.h"
#include "export/file_info_panel.h"
#include "filedialog/file_dialog.h"
#include "viewer/command_tail.h"
#include "viewer/title_status_bars.h"
#include "widgets/window.h"

namespace tavix {
namespace {

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Thrown by EndProgram and caught by Run: every way out passes through one place.
struct EndOfRun {
  ProgramEnd how;
};

}  // namespace

// Members are initialised in the order the class declares them, so state_ exists before text_ is
// given its printColour. Declaring text_ ahead of state_ would break that.
Tavix::Tavix(Console& con) : con_(con), text_(con, state_.printColour), macroRules_(TodayLocal()) {}

ProgramEnd Tavix::Run(std::string_view commandTail, const std::vector<std::string>& moreFiles) {
  try {
    StartUp(commandTail);
    files_ = {state_.fileSpec};
    // Only the file specification is taken from each further name; an option read along with it is
    // dropped.
    for (const std::string& file : moreFiles) files_.push_back(ReadCommandTail(file).fileSpec);
    bool shown = false;
    if (state_.standardInput) {
      state_.direct = true;
    } else if (files_.size() > 1) {
      OpenFirst();
      // A return from OpenFirst means a document is already on the screen, so the first pass of
      // the loop below must not load again.
      shown = true;
    } else if (!HasWildcard(state_.workingSpec) && !state_.openName.empty() && con_.files.FileExists(state_.openName)) {
      state_.direct = true;
    } else {
      ChooseFile();
    }
    for (;;) {
      // The exchange clears the flag as it reads it, so just the first pass can skip loading. A
      // load that fails leads back to the dialog until one succeeds or the dialog ends the
      // program.
      if (!std::exchange(shown, false))
        while (!LoadStep()) ChooseFile();
      ViewLoop();
      ChooseFile();
    }
  } catch (EndOfRun& end) {
    return end.how;
  }
}

void Tavix::StartUp(std::string_view commandTail) {
  // Saving the screen and the cursor row comes first, before anything is drawn.
  con_.screen.SaveScreen(state_.dosScreen, 0, 0);
  state_.startRow = con_.machine.GetCursor().row;
  int colour = 0;
  con_.screen.IsColour(colour);
  state_.colourAdapter = colour != 0;
  state_.colourMode = state_.colourAdapter;

  std::string drive(1, ' ');
  con_.drives.GetDrive(drive);
  state_.startDrive = drive[0];
  std::string dir(64, ' ');
  int len = 0;
  con_.drives.GetDir(dir, len);
  // The directory comes back in a padded buffer with its length. The backslash in front makes the
  // path absolute: a length of 0 gives "\", and "PCB\GEN" gives "\PCB\GEN".
  state_.startDir = "\\" + dir.substr(0, static_cast<std::size_t>(len));

  CommandTail tail = ReadCommandTail(commandTail);
  // Standard input has no place on the disk: the dialog starts where the program did.
  state_.fileSpec = state_.standardInput ? "" : tail.fileSpec;
  if (!tail.option.empty() && tail.option[0] == 'M') state_.colourMode = false;

  state_.printColour = {7, 0};
  text_.ClearScreen();
  DrawTitleBar(con_, "");
  DrawStatusBar(con_);

  ResolveSpecification();
  // Set only after resolving, so this name is not looked up on the disk or split as a path.
  if (state_.standardInput) state_.fileSpec = kStandardInputName;

  int mouse = 0;
  con_.input.MouseReset(mouse);
  state_.mousePresent = mouse != 0;
  SetUpFileInfoBar(state_);
  ShowPointer();

  state_.dialog = state_.colourAdapter ? DialogAttrs{0x30, 0x3B, 0x1E} : DialogAttrs{0x70, 0x7F, 0x0B};
}

// Splits the specification into a directory, which becomes current, and a name. An existing
// C:\GEN\BRDM makes C:\GEN current and sets openName to BRDM. If GEN is a directory, GEN becomes
// GEN\*.*, and openName stays empty, which makes Run open the dialog there.
void Tavix::ResolveSpecification() {
  state_.openName.clear();
  if (state_.fileSpec.empty()) {
    state_.workingSpec = "*.*";
    state_.namePattern = "*.*";
    state_.infoName = "*.*";
    return;
  }
  std::string& work = state_.workingSpec;
  work = state_.fileSpec;
  const bool wild = HasWildcard(work);
  // Whether the file specification names a file as typed, from where the program started.
  const bool namesFile = !wild && con_.files.FileExists(work);
  if (work.back() == '\\') {
    work += "*.*";
  } else if (!wild && !namesFile) {
    FileInfoRecord info{};
    con_.files.FileInfo(work, info);
    // The record starts zeroed, so a year of 0 counts as nothing found; 0x10 is the DOS directory
    // attribute.
    if (info.year != 0 && (info.attr & 0x10)) work += "\\*.*";
  }

  std::string driveText, dirText, nameText;
  int driveFlag = 0, dirLen = 0, nameLen = 0;
  SplitPath(work, driveText, driveFlag, dirText, dirLen, nameText, nameLen);
  std::string name = nameText.substr(0, static_cast<std::size_t>(nameLen));
  bool entered = true;
  if (driveFlag) con_.drives.SetDrive(driveText.substr(0, 1));
  if (dirLen > 0) {
    int error = 0;
    con_.drives.ChangeDir(dirText.substr(0, static_cast<std::size_t>(dirLen)), error);
    if (error != 0) {
      entered = false;
      // The drive may already have changed before the directory failed, so both are set back.
      con_.drives.SetDrive(std::string(1, state_.startDrive));
      int ignored = 0;
      con_.drives.ChangeDir(state_.startDir, ignored);
    }
  }
  state_.namePattern = name;
  state_.infoName = name.empty() ? "*.*" : name;
  // The file is then opened by its name in its own directory; without a directory that
  // could be entered, by the file specification as typed.
  if (namesFile) state_.openName = entered ? name : state_.fileSpec;
}

void Tavix::HidePointer() { ProgramPointer(con_.input, state_).Hide(); }

void Tavix::ShowPointer() { ProgramPointer(con_.input, state_).Show(); }

// Does not return: the throw unwinds to Run, so this may only be called while Run is active. A
// message passed in wins over endNote_. The drive is set before the directory because startDir
// holds no drive letter.
void Tavix::EndProgram(ProgramEnd how) {
  if (how.message.empty()) how.message = endNote_;
  HidePointer();
  con_.drives.SetDrive(std::string(1, state_.startDrive));
  int ignored = 0;
  con_.drives.ChangeDir(state_.startDir, ignored);
  throw EndOfRun{std::move(how)};
}

void Tavix::ChooseFile() {
  if (state_.mousePresent) {
    ShowPointer();
    con_.input.MouseLimit(2, 2, 24, 79);
  }
  // infoName goes in as the pattern and comes out as the file chosen; coming back empty, it ends
  // the program.
  state_.infoName = state_.namePattern;
  constexpr int kPage = 0, kWriteDirectly = -1;
  FILEDIALOG(con_, state_.mousePresent ? -1 : 0, state_.infoName, state_.dialog.normal, state_.dialog.hot,
             state_.dialog.field, frame::kSingle, shadow::kGreyLowerLeft, kPage, kWriteDirectly,
             state_.colourAdapter ? -1 : 0, state_.namePattern, state_.pointerShown);
  if (state_.infoName.empty()) {
    con_.screen.DissolveClear(0x07);
    con_.screen.Locate(1, 1);
    state_.printColour = {7, 0};
    EndProgram();
  }
  ShowPointer();
  state_.fileSpec = state_.infoName;
  state_.openName = state_.infoName;
  state_.direct = false;
  state_.standardInput.reset();
}

}  // namespace tavix
