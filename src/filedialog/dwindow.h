#pragma once
#include <string>

#include "console/screen.h"

namespace tavix {

// The dialog's framed box, drawn into a screen image. Explode 0 grows the box step by step,
// any other value draws it once; the picture is the same. Afterwards the title is empty,
// explode and shadow are 0, and a style outside 0-4 has become 0.
void DWINDOW(ScreenImage& image, int top, int left, int bottom, int right, int& style, int foreground, int background,
             int& explode, int& shadow, int titleColour, std::string& title);

}  // namespace tavix
