/*
 * Gathers loose box settings into a BoxLook and draws it into an image, then resets the one-time
 * settings, which callers must set again before the next box.
 */
#include "filedialog/dwindow.h"

#include "widgets/box_drawing.h"

namespace tavix {

void DWINDOW(ScreenImage& image, int top, int left, int bottom, int right, int& style, int foreground, int background,
             int& explode, int& shadow, int titleColour, std::string& title) {
  BoxLook look;
  look.style = CheckedStyle(style, 4);
  look.foreground = foreground;
  look.background = background;
  look.shadow = shadow;
  look.title = title;
  // A titleColour of -1 marks the title as not coloured separately.
  look.titleColoured = titleColour != -1;
  look.titleAttr = TitleAttr(titleColour, background);
  ImageBoxTarget target(image);
  const BoxArea box{top, left, bottom, right};
  if (explode == 0)
    ExplodeBox(target, look, box);
  else
    DrawBox(target, look, box);
  title.clear();
  explode = 0;
  shadow = 0;
}

}  // namespace tavix
