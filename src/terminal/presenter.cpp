#include "terminal/presenter.h"

#include <algorithm>
#include <utility>

#include "text/cp437.h"
#include "text/sgr.h"

namespace tavix {
namespace {

constexpr int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

std::string Region(int top, int bottom) { return "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r"; }

// Code 0 shows as a space.
bool Blank(std::uint8_t ch) { return ch == ' ' || ch == 0; }

// An erase fills in the current colours but never blinks.
bool Erasable(std::uint8_t attr) { return !(attr & 0x80); }

}  // namespace

PageOffset CentredPage(int rows, int cols) {
  return {std::max(0, (rows - kScreenRows) / 2), std::max(0, (cols - kScreenCols) / 2)};
}

VideoPage PictureOf(const VideoPage& page, const MouseDriver& mouse) {
  VideoPage picture = page;
  if (mouse.PointerVisible()) {
    std::uint8_t& a = picture.Attr(mouse.Row(), mouse.Col());
    a = static_cast<std::uint8_t>((a & 0x77) ^ 0x77);
  }
  return picture;
}

std::string Presenter::Present(Machine& machine) {
  const auto hints = machine.TakeScrollHints();
  if (machine.Blink() != blinkOn_) {
    blinkOn_ = machine.Blink();
    FullRedraw();  // every cell with bit 7 looks different now
  }
  return Present(PictureOf(std::as_const(machine).Video(), machine.Mouse()), hints, machine.GetCursor());
}

void Presenter::Resize(int rows, int cols) {
  traits_.rows = rows;
  traits_.cols = cols;
  offset_ = CentredPage(rows, cols);
  FullRedraw();
  region_.reset();  // terminals reset it, or not, as their size changes
}

bool Presenter::CanFillRows() const { return traits_.colourErase && traits_.cols == kScreenCols; }

bool Presenter::CanFillWholeTerminal() const { return CanFillRows() && traits_.rows == kScreenRows; }

void Presenter::FullRedraw() {
  clearFirst_ = true;
  shadow_.fill(Cell{});
  sgr_.reset();
  curRow_ = curCol_ = 0;
  shape_ = Shape::kUnknown;
  shown_ = Shown::kUnknown;
}

std::string Presenter::Present(const VideoPage& page, std::span<const ScrollHint> hints, const Cursor& cursor) {
  showsBlinking_ = false;
  if (Blink() != BlinkMode::kIce)
    for (int i = 0; i < kScreenRows * kScreenCols && !showsBlinking_; ++i)
      showsBlinking_ = page.bytes[i * 2 + 1] & 0x80;
  std::optional<VideoPage> hidden;
  if (showsBlinking_ && Blink() == BlinkMode::kSoft && !blinkVisible_) {
    // The hidden phase: a blinking cell shows only its background.
    hidden = page;
    for (int i = 0; i < kScreenRows * kScreenCols; ++i)
      if (hidden->bytes[i * 2 + 1] & 0x80) hidden->bytes[i * 2] = ' ';
  }
  const VideoPage& picture = hidden ? *hidden : page;
  std::string out;
  std::optional<Fill> fill;
  if (clearFirst_) {
    if (!region_) {
      out += "\x1b[r";
      region_ = Margins{1, traits_.rows};
      Homed();
    }
    // Blank the whole terminal, which may be larger than the page: in the page's main blank
    // colour when it has one and the page is all of the terminal, else in the default colours.
    fill = PlanFill(picture, true);
    if (!fill || fill->top != 1 || fill->bottom != kScreenRows || !CanFillWholeTerminal()) {
      out += "\x1b[0m\x1b[2J";
      sgr_ = std::nullopt;
    }
    clearFirst_ = false;
  } else {
    for (const ScrollHint& hint : hints) ApplyScroll(picture, hint, out);
    fill = PlanFill(picture, false);
  }
  if (fill) ApplyFill(*fill, out);
  for (int row = 1; row <= kScreenRows; ++row) DrawRow(picture, row, out);
  PlaceCursor(cursor, out);
  return out;
}

bool Presenter::Matches(const Cell& cell, const VideoPage& picture, int index) {
  const std::uint8_t ch = picture.bytes[index * 2];
  return cell.known && cell.attr == picture.bytes[index * 2 + 1] && (cell.ch == ch || (Blank(cell.ch) && Blank(ch)));
}

void Presenter::ApplyScroll(const VideoPage& picture, const ScrollHint& hint, std::string& out) {
  const int top = std::max(hint.top, 1), bottom = std::min(hint.bottom, kScreenRows);
  const int height = bottom - top + 1;
  if (hint.lines == 0 || height < 2 || std::abs(hint.lines) >= height) return;

  Shadow moved = shadow_;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + hint.lines;
    for (int col = 1; col <= kScreenCols; ++col)
      moved[Index(row, col)] = (from >= top && from <= bottom) ? shadow_[Index(from, col)] : Cell{};
  }
  // A hint only helps when the rows it moves are really there; otherwise redraw as usual.
  int before = 0, after = 0;
  for (int i = Index(top, 1); i <= Index(bottom, kScreenCols); ++i) {
    before += Matches(shadow_[i], picture, i);
    after += Matches(moved[i], picture, i);
  }
  if (after <= before) return;

  // The rows opened are erased from edge to edge; beyond the page they must stay plain.
  if (traits_.colourErase && traits_.cols > kScreenCols) {
    out += "\x1b[0m";
    sgr_.reset();
  }
  // Else they are erased in a colour chosen for them, so that their blanks in it need no
  // drawing.
  const int opened = hint.lines > 0 ? bottom - hint.lines + 1 : top;
  const std::optional<std::uint8_t> erase = EraseColourFor(picture, opened);
  if (erase) SetSgr(*erase, out);
  SetRegion(top, bottom, out);
  // One line is a line feed at the bottom margin or a reverse one at the top, which leaves
  // the cursor where the new row is drawn.
  if (hint.lines == 1) {
    MoveTo(bottom, 1, out);
    out += '\n';
  } else if (hint.lines == -1) {
    MoveTo(top, 1, out);
    out += "\x1bM";
  } else {
    out += Csi(std::abs(hint.lines), hint.lines > 0 ? 'S' : 'T');
  }
  shadow_ = moved;
  if (erase)
    for (int row = opened; row < opened + std::abs(hint.lines); ++row)
      for (int col = 1; col <= kScreenCols; ++col) shadow_[Index(row, col)] = Cell{' ', *erase, true};
}

// The colour to erase a row in before it is drawn: of the colours last sent, of its first
// cell and of its last, the one for which the row costs the fewest bytes, counting the
// colour change; none where erases do not fill in colour or the row reaches past the page.
std::optional<std::uint8_t> Presenter::EraseColourFor(const VideoPage& picture, int row) const {
  if (!traits_.colourErase || traits_.cols != kScreenCols) return std::nullopt;
  std::optional<std::uint8_t> best;
  std::size_t bestCost = 0;
  for (std::optional<std::uint8_t> attr :
       {sgr_, std::optional(picture.Attr(row, 1)), std::optional(picture.Attr(row, kScreenCols))}) {
    if (!attr || !Erasable(*attr)) continue;
    Presenter trial = *this;
    std::string bytes;
    trial.SetSgr(*attr, bytes);
    for (int col = 1; col <= kScreenCols; ++col) trial.shadow_[Index(row, col)] = Cell{' ', *attr, true};
    trial.curRow_ = row;
    trial.curCol_ = 1;
    trial.DrawRow(picture, row, bytes);
    if (!best || bytes.size() < bestCost) best = attr, bestCost = bytes.size();
  }
  return best;
}

void Presenter::SetRegion(int top, int bottom, std::string& out) {
  const Margins rows{top + offset_.rows, bottom + offset_.rows};
  if (region_ == rows) return;
  out += Region(rows.top, rows.bottom);
  region_ = rows;
  Homed();  // setting the region homes the cursor
}

void Presenter::Homed() {
  curRow_ = offset_.rows == 0 ? 1 : 0;
  curCol_ = offset_ == PageOffset{} ? 1 : 0;
}

// Whether erasing a band of rows in one colour, then drawing what is not blank in it,
// beats drawing the rows as they are. Costs are rough byte counts; when the terminal is
// cleared anyway, clearing it in a colour costs nothing more.
std::optional<Presenter::Fill> Presenter::PlanFill(const VideoPage& picture, bool clearing) const {
  if (!CanFillRows()) return std::nullopt;
  const int bandCost = clearing ? 31 : 23, pageCost = clearing ? 0 : 12;
  constexpr int kAttrs = 0x80;  // erasable attributes
  std::array<int, kScreenRows> asIs{};
  std::array<std::array<std::uint8_t, kAttrs>, kScreenRows> blanks{};
  std::array<int, kAttrs> total{};
  for (int row = 1; row <= kScreenRows; ++row) {
    int stale = 0, staleInTail = 0;
    bool inTail = true;
    const std::uint8_t tailAttr = picture.Attr(row, kScreenCols);
    for (int col = kScreenCols; col >= 1; --col) {
      const std::uint8_t ch = picture.Char(row, col), attr = picture.Attr(row, col);
      inTail = inTail && Blank(ch) && attr == tailAttr && Erasable(attr);
      const bool stay = Matches(shadow_[Index(row, col)], picture, Index(row, col));
      stale += !stay;
      staleInTail += !stay && inTail;
      if (Blank(ch) && Erasable(attr)) ++blanks[row - 1][attr], ++total[attr];
    }
    if (stale > 0) asIs[row - 1] = 4 + (staleInTail > 3 ? stale - staleInTail + 11 : stale);
  }
  if (std::all_of(asIs.begin(), asIs.end(), [](int n) { return n == 0; })) return std::nullopt;

  std::optional<Fill> best;
  int bestGain = 0;
  for (int attr = 0; attr < kAttrs; ++attr) {
    if (total[attr] < kScreenCols) continue;
    int whole = 0, run = 0, runTop = 1;
    for (int row = 1; row <= kScreenRows; ++row) {
      const int draw = kScreenCols - blanks[row - 1][attr];
      const int gain = asIs[row - 1] - draw - (draw > 0 ? 2 : 0);
      whole += gain;
      if (run <= 0) run = 0, runTop = row;
      run += gain;
      if (row > runTop && run - bandCost > bestGain)
        bestGain = run - bandCost, best = Fill{runTop, row, std::uint8_t(attr)};
    }
    if (CanFillWholeTerminal() && whole - pageCost > bestGain)
      bestGain = whole - pageCost, best = Fill{1, kScreenRows, std::uint8_t(attr)};
  }
  return best;
}

void Presenter::ApplyFill(const Fill& fill, std::string& out) {
  SetSgr(fill.attr, out);
  if (fill.top == 1 && fill.bottom == kScreenRows && CanFillWholeTerminal()) {
    out += "\x1b[2J";
  } else {
    // Scrolling a whole region out erases it in the current background.
    SetRegion(fill.top, fill.bottom, out);
    out += Csi(fill.bottom - fill.top + 1, 'S');
  }
  for (int i = Index(fill.top, 1); i <= Index(fill.bottom, kScreenCols); ++i) shadow_[i] = Cell{' ', fill.attr, true};
}

void Presenter::DrawRow(const VideoPage& picture, int row, std::string& out) {
  for (int col = 1; col <= kScreenCols; ++col) {
    const int i = Index(row, col);
    if (Matches(shadow_[i], picture, i)) continue;
    const std::uint8_t attr = picture.Attr(row, col);
    if (traits_.colourErase && Blank(picture.Char(row, col)) && Erasable(attr)) {
      // The run of like blanks from here, up to the last of its cells that needs drawing.
      int end = col, last = col;
      while (end < kScreenCols && Blank(picture.Char(row, end + 1)) && picture.Attr(row, end + 1) == attr) {
        ++end;
        if (!Matches(shadow_[Index(row, end)], picture, Index(row, end))) last = end;
      }
      const int count = last - col + 1;
      if ((end == kScreenCols && count > 3) || count > 10) {
        Erase(picture, row, col, end == kScreenCols ? kScreenCols - col + 1 : count, out);
        col = end == kScreenCols ? kScreenCols : last;
        continue;
      }
    }
    // Rewriting unchanged cells in the current colour when that is shorter than a move.
    if (curRow_ == row && curCol_ > 0 && curCol_ < col) {
      std::size_t bytes = 0;
      bool same = true;
      for (int c = curCol_; c < col && same; ++c) {
        same = sgr_ == picture.Attr(row, c);
        bytes += Cp437ToUtf8(picture.Char(row, c)).size();
      }
      if (same && bytes <= Move(row, col).size())
        for (int c = curCol_; c < col; ++c) PutCell(row, c, picture.Char(row, c), picture.Attr(row, c), out);
    }
    PutCell(row, col, picture.Char(row, col), attr, out);
  }
}

void Presenter::Erase(const VideoPage& picture, int row, int col, int count, std::string& out) {
  MoveTo(row, col, out);
  SetSgr(picture.Attr(row, col), out);
  // An erase to the end of the line would reach past the page on a wider terminal.
  const bool toTerminalEdge = col + count > kScreenCols && traits_.cols == kScreenCols;
  out += toTerminalEdge ? std::string("\x1b[K") : Csi(count, 'X');
  for (int c = col; c < col + count; ++c)
    shadow_[Index(row, c)] = Cell{picture.Char(row, c), picture.Attr(row, c), true};
}

std::string Presenter::Move(int row, int col) const {
  if (curRow_ == row && curCol_ == col) return "";
  // Where the page's cell is on the terminal; relative moves need no offset.
  const int termRow = row + offset_.rows, termCol = col + offset_.cols;
  auto right = [](int n) { return n == 0 ? std::string() : n == 1 ? std::string("\x1b[C") : Csi(n, 'C'); };
  std::string best = termCol == 1 ? (termRow == 1 ? std::string("\x1b[H") : Csi(termRow, 'H'))
                                  : "\x1b[" + std::to_string(termRow) + ";" + std::to_string(termCol) + "H";
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (curRow_ == row) {
    if (curCol_ > 0 && curCol_ < col) consider(right(col - curCol_));
    consider(termCol == 1 ? std::string("\r") : Csi(termCol, 'G'));
  }
  // Line feeds never start on the last row nor on the scroll region's bottom, so they cannot
  // scroll.
  const bool crossesMargin = !region_ || (curRow_ + offset_.rows <= region_->bottom && region_->bottom < termRow);
  if (curRow_ > 0 && row > curRow_ && !crossesMargin)
    consider((curCol_ == 1 ? "" : "\r") + std::string(static_cast<std::size_t>(row - curRow_), '\n') +
             right(curCol_ == 1 ? col - 1 : termCol - 1));
  return best;
}

void Presenter::MoveTo(int row, int col, std::string& out) {
  out += Move(row, col);
  curRow_ = row;
  curCol_ = col;
}

void Presenter::SetSgr(std::uint8_t attr, std::string& out) {
  AppendSgr(out, sgr_, attr, traits_.truecolor, Blink());
  sgr_ = attr;
}

void Presenter::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr, std::string& out) {
  MoveTo(row, col, out);
  SetSgr(attr, out);
  out += Cp437ToUtf8(ch);
  shadow_[Index(row, col)] = Cell{ch, attr, true};
  // Without autowrap the cursor stays on the last column; keep only the row to be safe.
  if (col == kScreenCols)
    curCol_ = 0;
  else
    ++curCol_;
}

void Presenter::PlaceCursor(const Cursor& cursor, std::string& out) {
  // A cursor moved off the page is the other way PC programs hide it.
  const bool onPage = cursor.row >= 1 && cursor.row <= kScreenRows && cursor.col >= 1 && cursor.col <= kScreenCols;
  if (!cursor.Visible() || !onPage) {
    if (shown_ != Shown::kHidden) out += "\x1b[?25l";
    shown_ = Shown::kHidden;
    return;
  }
  // Cells are 8 scan lines high in colour modes and 14 in monochrome; a cursor starting in
  // the lower half is the underline, any other the block.
  const int start = cursor.startLine & 0x1F;
  const int height = cursor.endLine >= 8 ? 14 : 8;
  const Shape shape = start >= height / 2 ? Shape::kUnderline : Shape::kBlock;
  if (shape != shape_) out += shape == Shape::kBlock ? "\x1b[1 q" : "\x1b[3 q";
  shape_ = shape;
  MoveTo(cursor.row, cursor.col, out);
  if (shown_ != Shown::kShown) out += "\x1b[?25h";
  shown_ = Shown::kShown;
}

}  // namespace tavix
