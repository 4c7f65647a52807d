#pragma once
#include "console/screen.h"

namespace tavix {

struct Console;

// The pointer is hidden around every copy between an image and the screen; `shown` is the
// caller's record of whether this program has it shown.
void CopyScreenToImage(Console& con, ScreenImage& image, int mouse, bool& shown, int page, int fast);
void CopyImageToScreen(Console& con, const ScreenImage& image, int mouse, bool& shown, int page, int fast);

// Places the text cursor and makes it visible.
void PlaceCursor(Console& con, int row, int col);

}  // namespace tavix
