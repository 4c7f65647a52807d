#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "machine/machine.h"
#include "text/sgr.h"

namespace tavix {

// The page as the user should see it: with the mouse driver's text pointer drawn in.
VideoPage PictureOf(const VideoPage& page, const MouseDriver& mouse);

// Where the page sits on a terminal of `rows` by `cols`: the rows above it and the columns
// left of it. In the middle of a larger terminal, an odd row or column over below or right
// of it; at the top left of one no larger.
struct PageOffset {
  int rows = 0, cols = 0;
  bool operator==(const PageOffset&) const = default;
};
PageOffset CentredPage(int rows, int cols);

// What the presenter may rely on in the terminal it draws on.
struct TerminalTraits {
  bool truecolor = false;
  // Erases fill in the current background (terminfo's bce). Without it a coloured blank is
  // written as a character, and only the default colours are ever erased.
  bool colourErase = true;
  int rows = kScreenRows, cols = kScreenCols;  // the page sits in the middle
  BlinkMode blink = BlinkMode::kTerminal;
};

// Turns pictures into terminal output. Keeps a shadow of what the terminal shows and sends
// only the difference: cursor moves, SGR changes against the last attribute sent, and
// scroll-region moves where the rows moved as a whole, erases for runs of blanks where the
// terminal erases in colour. Nothing is drawn outside the page. Assumes autowrap is off.
// A scroll region, once set, stays set until another is needed, so a view that scrolls the
// same rows again and again pays for it once; whoever hands the terminal back resets it.
class Presenter {
 public:
  explicit Presenter(TerminalTraits traits = {})
      : traits_(traits), offset_(CentredPage(traits.rows, traits.cols)), region_(Margins{1, traits.rows}) {}

  // Everything the machine shows now; takes the machine's scroll hints.
  std::string Present(Machine& machine);
  // The same for an explicit picture; `hints` are the row moves since the last call.
  std::string Present(const VideoPage& picture, std::span<const ScrollHint> hints, const Cursor& cursor);

  // Forgets what the terminal shows: the next present clears and redraws everything.
  void FullRedraw();
  // The terminal has a new size; everything is drawn again, in its middle.
  void Resize(int rows, int cols);
  PageOffset Offset() const { return offset_; }

  // With BlinkMode::kSoft: whether blinking cells show their characters in the pictures
  // presented from now on.
  void SetBlinkVisible(bool visible) { blinkVisible_ = visible; }
  // Whether the last picture presented holds a blinking cell.
  bool ShowsBlinkingCells() const { return showsBlinking_; }
  // How bit 7 shows now: the terminal's way, or bright backgrounds where the machine has
  // blink turned off.
  BlinkMode Blink() const { return blinkOn_ ? traits_.blink : BlinkMode::kIce; }

 private:
  struct Cell {
    std::uint8_t ch = 0, attr = 0;
    bool known = false;
    bool operator==(const Cell&) const = default;
  };
  using Shadow = std::array<Cell, kScreenRows * kScreenCols>;
  enum class Shape { kUnknown, kBlock, kUnderline };
  enum class Shown { kUnknown, kShown, kHidden };

  struct Fill {
    int top, bottom;
    std::uint8_t attr;
  };
  struct Margins {
    int top, bottom;
    bool operator==(const Margins&) const = default;
  };

  void ApplyScroll(const VideoPage& picture, const ScrollHint& hint, std::string& out);
  std::optional<Fill> PlanFill(const VideoPage& picture, bool clearing) const;
  void ApplyFill(const Fill& fill, std::string& out);
  // Page rows top to bottom as the scroll region.
  void SetRegion(int top, int bottom, std::string& out);
  // The cursor went to the terminal's home, which is on the page only where it is unmoved.
  void Homed();
  std::optional<std::uint8_t> EraseColourFor(const VideoPage& picture, int row) const;
  void DrawRow(const VideoPage& picture, int row, std::string& out);
  void Erase(const VideoPage& picture, int row, int col, int count, std::string& out);
  std::string Move(int row, int col) const;
  void MoveTo(int row, int col, std::string& out);
  void SetSgr(std::uint8_t attr, std::string& out);
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr, std::string& out);
  void PlaceCursor(const Cursor& cursor, std::string& out);
  static bool Matches(const Cell& cell, const VideoPage& picture, int index);

  // Whether a fill may cover the whole terminal, or rows of it from edge to edge.
  bool CanFillWholeTerminal() const;
  bool CanFillRows() const;

  TerminalTraits traits_;
  PageOffset offset_;
  bool blinkOn_ = true;
  bool blinkVisible_ = true;
  bool showsBlinking_ = false;
  bool clearFirst_ = true;
  Shadow shadow_{};
  std::optional<std::uint8_t> sgr_;
  // On the page: 0 unknown; a known row with column 0 is still known.
  int curRow_ = 0, curCol_ = 0;
  // The terminal's scroll region in its own rows: all of it at the start, unknown after a
  // resize.
  std::optional<Margins> region_;
  Shape shape_ = Shape::kUnknown;
  Shown shown_ = Shown::kUnknown;
};

}  // namespace tavix
