/*
 * Draws framed windows from two forms of settings, a struct for the screen and an integer array
 * for a screen image. Both paths correct the style in the caller's data, translate the settings
 * into a BoxLook and a BoxArea, draw at once or growing, and then clear the settings that apply to
 * one drawing only. The functions at the end supply ready settings for particular windows.
 */
#include "widgets/window.h"

#include <utility>

#include "console/console.h"
#include "widgets/box_drawing.h"

namespace tavix {
namespace {

class ScreenBoxTarget : public BoxTarget {
 public:
  ScreenBoxTarget(Console& con, const WindowSettings& s) : con_(con), s_(s) {}
  void Text(std::string_view text, int row, int col, std::uint8_t attr) override {
    con_.screen.PrintAt(text, row, col, attr, s_.page, s_.directWrite);
  }
  void Paint(int top, int left, int bottom, int right, std::uint8_t attr) override {
    con_.screen.PaintAttr(top, left, bottom, right, attr, s_.page, s_.directWrite);
  }
  // Each step reaches the display during the pause.
  void AfterStep() override {
    // A negative value grows the box too, but without a pause.
    if (s_.explode > 0) con_.input.WaitRetraces(static_cast<std::uint32_t>(s_.explode));
  }

 private:
  Console& con_;
  const WindowSettings& s_;
};

// Descriptor elements as the button bar lays them out.
enum Element { kTop = 1, kLeft, kBottom, kRight, kStyle, kFg, kBg, kExplode, kShadow, kTitleColour };

}  // namespace

void WINDOW(Console& con, WindowSettings& s) {
  con.screen.HideCursor();
  BoxLook look;
  look.style = CheckedStyle(s.style, 4);
  look.foreground = s.foreground;
  look.background = s.background;
  look.shadow = s.shadow;
  // This is a view into the caller's string, so the title may be cleared only after the drawing.
  look.title = s.title;
  look.titleColoured = s.titleColour != -1;
  look.titleAttr = TitleAttr(s.titleColour, s.background);
  ScreenBoxTarget target(con, s);
  const BoxArea box{s.top, s.left, s.bottom, s.right};
  if (s.explode == 0)
    DrawBox(target, look, box);
  else
    ExplodeBox(target, look, box);
  s.title.clear();
  s.explode = 0;
  s.shadow = 0;
}

void DWINDOW3(ScreenImage& image, WindowDescriptor& d, std::string& title) {
  BoxLook look;
  look.style = CheckedStyle(d[kStyle], 6);  // 5 and 6 have no frame of their own: blank
  look.foreground = d[kFg];
  look.background = d[kBg];
  look.shadow = d[kShadow];
  look.title = title;
  look.titleColoured = d[kTitleColour] != -1;
  look.titleAttr = MakeAttr(d[kTitleColour], d[kBg]);
  ImageBoxTarget target(image);
  const BoxArea box{d[kTop], d[kLeft], d[kBottom], d[kRight]};
  if (d[kExplode] == 0)
    DrawBox(target, look, box);
  else
    ExplodeBox(target, look, box);  // no pause: only the final box shows once copied
  // A caller that reuses its descriptor must put elements 8 and 9 back, as the button bar does.
  title.clear();
  d[kExplode] = 0;
  d[kShadow] = 0;
}

WindowSettings QuickHelpWindow(bool colour) {
  WindowSettings s{6, 15, 21, 66, 4, 14, 4, -1, -2, 11, "Quick Help", 0, -1};
  // The title colour changes as well, because a value below 32 is combined with the new
  // background.
  if (!colour) s.foreground = 0, s.background = 7, s.titleColour = 0;
  return s;
}

WindowSettings OutputPromptWindow(std::string title) {
  return {9, 9, 11, 72, 4, 11, 3, -1, -2, 10, std::move(title), 0, -1};
}

WindowSettings FileExistsNoticeWindow() { return {12, 34, 15, 69, 1, 14, 4, -1, -2, 11, "", 0, 0}; }

// The interior is 17 columns by 4 rows and takes three growth steps, so the pauses add up to 1500
// retraces.
WindowSettings CreatingFileWindow() { return {12, 40, 15, 56, 1, 14, 4, 500, -2, 11, "", 0, 0}; }

WindowSettings FileInfoWindow() { return {5, 15, 13, 55, 1, 11, 5, -1, -2, 12, "", 0, -1}; }

// The interior is a single row, so the box grows only sideways, in five steps.
WindowSettings ScanProgressWindow() { return {11, 31, 11, 60, 1, 11, 4, -1, -2, 12, "", 0, -1}; }

}  // namespace tavix
