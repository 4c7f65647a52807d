/*
 * Runs a scrolling pick list on the text screen until the user chooses an entry, leaves it, or
 * clicks another part of the dialog. Run polls the keys, mouse and wheel, lets Keys judge the
 * reading first, and asks Mouse only when no list key was found. Both move two indexes that count
 * from 1, first_ for the top row and current_ for the highlight; Redraw paints from them and notes
 * the painted highlight in previous_. The answer goes back through the caller's name and result
 * references.
 */
#include "filedialog/dir_list.h"

#include <algorithm>
#include <cstdlib>

#include "console/console.h"
#include "console/pointer.h"
#include "console/records.h"
#include "filedialog/list_common.h"

namespace tavix {
namespace {

constexpr int kRecordLength = 12;
constexpr std::uint8_t kTrackChar = 176;
constexpr CellArea kFilesBox{10, 9, 19, 52};

struct DirListArgs {
  Console& con;
  int mouse;
  std::string& name;
  std::span<const std::uint8_t> records;
  int count;
  int& result;
  int& ascii;
  int& scan;
  int top, left, bottom;
  std::uint8_t track, entry, highlight;
  int page, fast;
  bool& pointerShown;
};

class DirList {
 public:
  explicit DirList(const DirListArgs& a)
      : a_(a),
        visible_(a.bottom - a.top + 1),
        bar_(a.left + 15),
        thumb_(a.top + 1),
        area_{a.top, a.left, a.bottom, a.left + 14} {}

  void Run() {
    if (a_.mouse != 0) {
      a_.con.input.MousePos(m_.row, m_.col);
      m_.inside = area_.Contains(m_.row, m_.col);
      // A pointer already inside the list picks its row before the first drawing. Waiting wheel
      // notches prevent that, so they scroll from the first entry instead.
      if (m_.inside && !WheelWaiting(a_.con, a_.mouse) && PressStep(m_.row, m_.col)) return;
    }
    Redraw();
    // The notches that opened the list turn it at once.
    Wheel(TakeWheel(a_.con, a_.mouse));
    for (;;) {
      int pressLeft = 0, pressRight = 0;
      a_.con.input.PollInput(a_.mouse, a_.ascii, a_.scan, pressLeft, pressRight);
      SampleListMouse(a_.con, a_.mouse, pressLeft, pressRight, area_, m_);
      Wheel(TakeWheel(a_.con, a_.mouse));
      if (const int key = Keys(); key > 0 || (key < 0 && Mouse())) return;
    }
  }

 private:
  // -1 when the reading is no key of the list, 0 when it moved, 1 when the list is done.
  int Keys() {
    switch (a_.scan) {
      case 72: return Move(&DirList::Up);
      case 80: return Move(&DirList::Down);
      case 73: return Move(&DirList::PgUp);
      case 81: return Move(&DirList::PgDn);
      case 71: return Move(&DirList::Home);
      case 79: return Move(&DirList::End);
      default: break;
    }
    if (a_.ascii == 13) return Choose();
    // Esc, the right button, Tab and Shift+Tab leave alike: the name is emptied and result stays
    // as it was, so the caller sees neither a choice nor a click elsewhere.
    if (a_.ascii == 27 || m_.right != 0 || a_.ascii == 9 || (a_.ascii == 0 && a_.scan == 15)) {
      a_.name.clear();
      return 1;
    }
    return -1;
  }

  bool Mouse() {
    if (m_.left == 0) return false;
    // Between its arrows the bar pages toward the press: with the thumb on row 14, row 12 pages up
    // and row 16 pages down, while row 14 itself does nothing.
    if (m_.col == bar_ && m_.row > a_.top && m_.row < a_.bottom) {
      a_.con.input.WaitTicks(2);
      if (m_.row < thumb_) return Move(&DirList::PgUp);
      if (m_.row > thumb_) return Move(&DirList::PgDn);
      return false;
    }
    if (m_.inside) return PressStep(m_.row, m_.col);
    if (m_.col == bar_ && m_.row == a_.top) return Move(&DirList::ScrollUp);
    if (m_.col == bar_ && m_.row == a_.bottom) return Move(&DirList::ScrollDown);
    if (int code = OutsideClickCode(m_.row, m_.col, kFilesBox); code != 0) {
      a_.result = code;
      return true;
    }
    return false;
  }

  // A row of the list selects its entry; a place beyond an edge moves the highlight one entry that
  // way, after a wait that is given the distance to the edge. True means an entry was chosen and
  // the list is done.
  bool PressStep(int r, int c) {
    if (r < a_.top) {
      WaitForRepeat(a_.con, a_.top - r, 3);
      Move(&DirList::Up);
    } else if (r > a_.bottom) {
      WaitForRepeat(a_.con, r - a_.bottom, 3);
      Move(&DirList::Down);
    } else if (c >= a_.left && c <= a_.left + 14) {
      current_ = first_ + (r - a_.top);
      // previous_ still holds the highlight last drawn, so equality means the press fell on the
      // highlighted entry. It chooses only while armed is set, and a press that does not choose
      // clears it.
      if (current_ == previous_ && m_.armed) return Choose();
      m_.armed = false;
    } else if (c < a_.left) {
      WaitForRepeat(a_.con, a_.left - c, 6);
      Move(&DirList::Up);
    } else {
      WaitForRepeat(a_.con, c - (a_.left + 14), 6);
      Move(&DirList::Down);
    }
    // A short list leaves rows without entries: with 3 records, a press on the fifth row gives 5
    // and becomes 3 here, so no missing record is fetched later.
    current_ = std::min(current_, a_.count);
    if (current_ != previous_) Redraw();
    return false;
  }

  bool Choose() {
    std::string record(kRecordLength, ' ');
    GetRecord(a_.records, current_, record);
    a_.name = RecordName(record);
    return true;
  }

  void Wheel(int notches) {
    if (notches == 0) return;
    const int oldFirst = first_;
    for (int i = 0; i < kWheelStep * std::abs(notches); ++i) notches < 0 ? Up() : Down();
    if (first_ != oldFirst || current_ != previous_) Redraw();
  }

  // Returns false so that Keys reports 0 and Mouse reports "not done" directly. first_ is compared
  // too, since scrolling can leave the highlight on the same entry.
  bool Move(void (DirList::*move)()) {
    const int oldFirst = first_;
    (this->*move)();
    if (first_ != oldFirst || current_ != previous_) Redraw();
    return false;
  }

  // One step puts the highlight at most one row outside the window, so moving first_ by one brings
  // it back.
  void Up() {
    if (current_ > 1) --current_;
    if (first_ > current_) --first_;
  }
  void Down() {
    if (current_ < a_.count) ++current_;
    if (current_ > first_ + visible_ - 1) ++first_;
  }
  void PgUp() {
    if (a_.count <= visible_) return;
    first_ = std::max(first_ - visible_, 1);
    if (current_ - first_ >= visible_) current_ = first_ + visible_ - 1;
  }
  // Moves a window at a time but stops with the last entry on the bottom row: with 25 records and
  // 10 rows, first_ goes from 1 to 11 and then to 16.
  void PgDn() {
    if (a_.count <= visible_) return;
    const int last = std::min(first_ + 2 * visible_ - 1, a_.count);
    first_ = std::max(last - visible_ + 1, 1);
    if (first_ > current_) current_ = first_;
  }
  void Home() { first_ = current_ = 1; }
  void End() {
    first_ = std::max(a_.count - visible_ + 1, 1);
    current_ = a_.count;
  }
  void ScrollUp() {
    if (first_ <= 1) return;
    a_.con.input.WaitTicks(2);
    --first_;
    if (current_ - first_ > visible_ - 1) --current_;
  }
  void ScrollDown() {
    // Stops once the last entry shows: with 25 records and 10 rows, first_ 16 gives 25 - 16 = 9,
    // which is below 10.
    if (a_.count <= visible_ || a_.count - first_ < visible_) return;
    a_.con.input.WaitTicks(2);
    ++first_;
    if (first_ > current_) current_ = first_;
  }

  void Redraw() {
    PointerHidden hidden(Pointer(a_.con.input, a_.mouse != 0, a_.pointerShown));
    std::string record(kRecordLength, ' ');
    for (int k = first_; k <= a_.count && k < first_ + visible_; ++k) {
      GetRecord(a_.records, k, record);
      a_.con.screen.PrintAt(" " + record + " ", a_.top + (k - first_), a_.left, k == current_ ? a_.highlight : a_.entry,
                            a_.page, a_.fast);
    }
    // Maps the highlight to the rows between the arrows. For rows 10 to 19 and 25 records, entry 1
    // gives 11 and entry 25 gives 11 + 7 = 18. The division needs a count above zero, which
    // DIRLIST ensures.
    const int t = a_.top + 1 + (a_.bottom - a_.top - 2) * current_ / a_.count;
    const std::string track(1, static_cast<char>(kTrackChar));
    // The old thumb cell is cleared first; in the other order a thumb that stayed on its row would
    // be wiped.
    a_.con.screen.PrintAt(track, thumb_, bar_, a_.track, a_.page, a_.fast);
    a_.con.screen.PrintAt(track, t, bar_, a_.highlight, a_.page, a_.fast);
    thumb_ = t;
    previous_ = current_;
  }

  // A reference, so the arguments must outlive the list; DIRLIST keeps them in a local while Run
  // works.
  const DirListArgs& a_;
  const int visible_;
  const int bar_;
  int thumb_;
  const CellArea area_;
  int current_ = 1, first_ = 1, previous_ = 1;
  ListMouse m_;
};

}  // namespace

void DIRLIST(Console& con, int mouse, std::string& name, std::span<const std::uint8_t> records, int count, int& result,
             int& ascii, int& scan, int top, int left, int bottom, std::uint8_t trackAttr, std::uint8_t entryAttr,
             std::uint8_t highlightAttr, int page, int fast, bool& pointerShown) {
  // Nothing to show or choose: leave as Esc would.
  if (count <= 0) {
    name.clear();
    return;
  }
  const DirListArgs args{con,  mouse,  name,      records,   count,         result, ascii, scan,        top,
                         left, bottom, trackAttr, entryAttr, highlightAttr, page,   fast,  pointerShown};
  DirList(args).Run();
}

}  // namespace tavix
