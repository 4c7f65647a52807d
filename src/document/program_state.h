#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/colour.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "dialects/registry.h"
#include "dos/dos.h"
#include "widgets/button_bar.h"
#include "widgets/window.h"

namespace tavix {

// The attributes of the title and status lines, messages and command box.
namespace attrs {
inline constexpr std::uint8_t kBars = 0x70;
inline constexpr std::uint8_t kLoadError = 0x07;
inline constexpr std::uint8_t kCommandWaiting = 0xF4;
inline constexpr std::uint8_t kCommandTyped = 0x74;
inline constexpr std::uint8_t kOverflow = 0x8C;
}  // namespace attrs

// The three attributes of the file-selection dialog.
struct DialogAttrs {
  std::uint8_t normal = 0x30;
  std::uint8_t hot = 0x3B;
  std::uint8_t field = 0x1E;
};

// Standard input, viewed in place of a file: its bytes, and what the C panel shows of it.
struct StandardInput {
  FileBytes bytes;
  FindEntry details;  // read-only: nothing can write it back
};
// How the full screen names it, in capitals as it shows every name.
inline constexpr std::string_view kStandardInputName = "(STDIN)";

// The one program state of a run.
struct ProgramState {
  ScreenImage dosScreen{};  // the screen as found at start
  int startRow = 1;         // cursor row at start
  char startDrive = 'C';
  std::string startDir = "\\";  // "\" and the start drive's directory
  bool colourAdapter = true;
  bool colourMode = true;
  bool mousePresent = false;
  bool pointerShown = false;
  std::string fileSpec;  // as typed, later the loaded file's name; shown on the title line
  std::string openName;  // the name the loader opens, relative to the current directory
  std::string workingSpec;
  std::string namePattern = "*.*";
  std::string infoName = "*.*";
  bool direct = false;
  // While it is the document.
  std::optional<StandardInput> standardInput;
  std::optional<Dialect> from;  // the dialect every file is read in; found for each file otherwise
  bool fileIce = true;          // a file in iCE colours shows bit 7 as bright backgrounds
  int baud = 0;                 // a file builds up on the page as over a modem of this speed; 0 at once
  bool sauceHints = true;       // a file's SAUCE record says how it is drawn
  Colour printColour{7, 0};
  DialogAttrs dialog;
  std::optional<RectBuffer> commandScreen;  // rows 1-25 while A, T, C or H runs
  // The file information panel's button bar, filled once at start-up.
  WindowDescriptor barDescriptor{};
  ButtonTable barButtons;
};

// The program's pointer: there with a mouse, recorded in the pointer-shown flag.
inline Pointer ProgramPointer(Input& input, ProgramState& state) {
  return Pointer(input, state.mousePresent, state.pointerShown);
}

}  // namespace tavix
