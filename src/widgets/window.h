#pragma once
#include <array>
#include <string>

#include "console/screen.h"

namespace tavix {

struct Console;

// Frame styles and shadows by name, as windows, descriptors and the dialog take them.
namespace frame {
inline constexpr int kBlank = 0, kSingle = 1, kDouble = 2, kDoubleSides = 3, kDoubleTopBottom = 4;
}
namespace shadow {
inline constexpr int kNone = 0, kBlack = -1, kGreyLowerLeft = -2, kGreyLowerRight = -3;
}

// The thirteen settings of a framed window, in their order. The box values give the
// interior; the frame lies one cell outside it.
struct WindowSettings {
  int top = 1;
  int left = 1;
  int bottom = 1;
  int right = 1;
  int style = 1;  // 0 blank, 1 single, 2 double, 3 double sides, 4 double top and bottom
  int foreground = 7;
  int background = 0;
  int explode = 0;       // 0 at once; > 0 grow with that many retraces after each step; < 0 grow
  int shadow = 0;        // 0 none; -1 black, -2 grey to the lower left; <= -3 grey lower right;
                         // > 0 shade characters in that attribute
  int titleColour = -1;  // -1 frame attribute; 0-31 foreground on the background; >= 32 the byte
  std::string title;
  int page = 0;
  int directWrite = -1;
};

// Draws the window straight on the screen. Afterwards the title is empty and explode and
// shadow are 0 (they are one-shot), and a style outside 0-4 has become 0.
void WINDOW(Console& con, WindowSettings& settings);

// The window descriptor of the button bar: elements 1-10 are settings 1-10 above; element 0
// is the mouse flag and 11-14 belong to the bar.
using WindowDescriptor = std::array<int, 15>;

// The same box drawn into a screen image. Afterwards elements 8 and 9 are 0, the title is
// empty, and a style outside 0-6 has become 0.
void DWINDOW3(ScreenImage& image, WindowDescriptor& descriptor, std::string& title);

// The program's windows.
WindowSettings QuickHelpWindow(bool colour);
WindowSettings OutputPromptWindow(std::string title);
WindowSettings FileExistsNoticeWindow();
WindowSettings CreatingFileWindow();
WindowSettings FileInfoWindow();
WindowSettings ScanProgressWindow();

}  // namespace tavix
