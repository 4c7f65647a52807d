#pragma once
#include <cstdint>
#include <string_view>

#include "console/screen.h"

namespace tavix {

// Where a box goes: the screen or a screen image.
class BoxTarget {
 public:
  virtual ~BoxTarget() = default;
  virtual void Text(std::string_view text, int row, int col, std::uint8_t attr) = 0;
  virtual void Paint(int top, int left, int bottom, int right, std::uint8_t attr) = 0;
  // Called after each growth step of an explode.
  virtual void AfterStep() {}
};

class ImageBoxTarget : public BoxTarget {
 public:
  explicit ImageBoxTarget(ScreenImage& image) : image_(image) {}
  void Text(std::string_view text, int row, int col, std::uint8_t attr) override {
    PutImageText(image_, text, row, col, attr);
  }
  void Paint(int top, int left, int bottom, int right, std::uint8_t attr) override {
    PaintImageAttr(image_, top, left, bottom, right, attr);
  }

 private:
  ScreenImage& image_;
};

// What stays the same over all steps of one box.
struct BoxLook {
  int style = 0;  // frame characters; values without a frame of their own draw blank
  int foreground = 7;
  int background = 0;
  int shadow = 0;
  std::string_view title;
  bool titleColoured = false;  // whether the title text is written again in titleAttr
  std::uint8_t titleAttr = 0;
};

struct BoxArea {
  int top, left, bottom, right;
};

// A style outside 0..highest becomes 0, in the caller's variable too.
int CheckedStyle(int& style, int highest);
// Title colour below 32 is a foreground on the box's background, else the byte itself.
std::uint8_t TitleAttr(int titleColour, int background);

// One box with frame, title and shadow at its full size.
void DrawBox(BoxTarget& target, const BoxLook& look, BoxArea box);
// The same box grown from its centre, three columns and one row a side per step.
void ExplodeBox(BoxTarget& target, const BoxLook& look, BoxArea box);

}  // namespace tavix
