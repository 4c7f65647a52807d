/*
 * Runs a pick list of file names, three columns of ten cells, on the dialog's screen. FILELIST
 * collects and sorts the matches, sets the colours, then enters an input loop that turns keys,
 * wheel notches and mouse presses into changes of two 1-based indexes: the highlighted record and
 * the record in the top left cell. A redraw follows when these change and copies the highlighted
 * name into the caller's file specification, so the search has to be finished before the first
 * redraw replaces its pattern.
 */
#include "filedialog/file_list.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "console/console.h"
#include "console/pointer.h"
#include "console/records.h"
#include "filedialog/list_common.h"

namespace tavix {
namespace {

constexpr int kRecordLength = 12;
constexpr int kRoom = 1000;
constexpr int kVisible = 30;
constexpr int kTrackRow = 20;
constexpr std::uint8_t kTrackChar = 176;
constexpr CellArea kListArea{10, 9, 19, 52};
constexpr CellArea kDirsBox{10, 57, 19, 71};

class FileList {
 public:
  FileList(Console& con, std::string& spec, int mouse, int page, int fast, bool& pointerShown)
      : con_(con), spec_(spec), mouse_(mouse), page_(page), fast_(fast), pointerShown_(pointerShown) {}

  // Returns false when nothing matched.
  bool Collect(int searchAttr) {
    int error = 0;
    con_.files.FindFirst(spec_, searchAttr, error);
    std::string name;
    while (error == 0 && count_ < kRoom) {
      name.assign(kRecordLength, ' ');
      int length = 0;
      con_.files.FoundName(name, length);
      name.resize(kRecordLength, ' ');
      // Only the low four attribute bits are compared: a file with attribute 0x20 passes a search
      // for 0, while a searchAttr above 15 matches nothing. Record numbers start at 1, hence the
      // increment before the store.
      if ((con_.files.FoundAttr() & 0x0F) == searchAttr && name[0] != '.') PutRecord(records_, ++count_, name);
      con_.files.FindNext(error);
    }
    // An empty list has to stop here, because Redraw divides by count_ and needs a record to
    // highlight.
    if (count_ == 0) return false;
    SortRecords(records_, kRecordLength, 1, kRecordLength, count_);
    return true;
  }

  void SetColours(int colourFlag, std::uint8_t& fieldAttr) {
    normal_ = colourFlag != 0 ? 0x30 : 0x70;
    highlight_ = colourFlag != 0 ? 0x1E : 0x0B;
    fieldAttr = highlight_;
  }

  int Run() {
    if (mouse_ != 0) {
      con_.input.MousePos(m_.row, m_.col);
      m_.inside = kListArea.Contains(m_.row, m_.col);
      // Puts the highlight under the pointer on entry. This cannot choose an entry yet, since
      // armed stays false until SampleListMouse finds the button up over the list.
      if (m_.inside && !WheelWaiting(con_, mouse_) && PressStep(m_.row, m_.col)) return Leave(1);
    }
    con_.screen.PrintAt(std::string(42, static_cast<char>(kTrackChar)), kTrackRow, 10, normal_, page_, fast_);
    Redraw();
    // The notches that opened the list turn it at once.
    Wheel(TakeWheel(con_, mouse_));
    for (;;) {
      int ascii = 0, scan = 0, pressLeft = 0, pressRight = 0;
      con_.input.PollInput(mouse_, ascii, scan, pressLeft, pressRight);
      SampleListMouse(con_, mouse_, pressLeft, pressRight, kListArea, m_);
      Wheel(TakeWheel(con_, mouse_));
      // A key that moved the highlight ends the pass, so the mouse is acted on only when the
      // reading was no list key.
      if (int code = Keys(ascii, scan); code >= 0) {
        if (code > 0) return Leave(code);
        continue;
      }
      if (int code = Mouse(); code > 0) return Leave(code);
    }
  }

 private:
  // -1 when the reading is no key of the list, 0 when it moved, else a result code.
  int Keys(int ascii, int scan) {
    switch (scan) {
      case 72: return Move(&FileList::Up);
      case 80: return Move(&FileList::Down);
      case 73: return Move(&FileList::PgUp);
      case 81: return Move(&FileList::PgDn);
      case 75: return Move(&FileList::Left);
      case 77: return Move(&FileList::Right);
      case 71: return Move(&FileList::Home);
      case 79: return Move(&FileList::End);
      default: break;
    }
    if (ascii == 13) return 1;
    if (ascii == 27 || m_.right != 0) return 2;
    if (ascii == 9) return 4;
    if (ascii == 0 && scan == 15) return 3;
    return -1;
  }

  int Mouse() {
    if (m_.left == 0) return 0;
    // A drag that leaves the list keeps inside true, so PressStep also receives cells beyond the
    // edges and scrolls towards them.
    if (m_.inside) return PressStep(m_.row, m_.col) ? 1 : 0;
    if (m_.row == kTrackRow && m_.col >= 10 && m_.col <= 51) {
      con_.input.WaitTicks(2);
      // One page a pass: the page moves the thumb, which must not turn this pass round.
      if (m_.col < thumb_)
        Move(&FileList::PgUp);
      else if (m_.col > thumb_)
        Move(&FileList::PgDn);
      return 0;
    }
    if (m_.row == kTrackRow && m_.col == 9) {
      con_.input.WaitTicks(2);
      Move(&FileList::Left);
      return 0;
    }
    if (m_.row == kTrackRow && m_.col == 52) {
      con_.input.WaitTicks(2);
      Move(&FileList::Right);
      return 0;
    }
    return OutsideClickCode(m_.row, m_.col, kDirsBox);
  }

  // True when the press chose the highlighted entry.
  bool PressStep(int r, int c) {
    if (r >= 10 && r <= 19) {
      if (c < 9) {
        WaitForRepeat(con_, 9 - c, 6);
        Move(&FileList::Left);
      } else if (c <= 52) {
        const int column = c <= 23 ? 0 : (c <= 37 ? 1 : 2);
        // With first_ at 11, a press on row 12, column 30 gives 11 + 2 + 10 = record 23.
        current_ = first_ + (r - 10) + 10 * column;
        // Choosing takes a press on the entry already highlighted, with the button released over
        // the list since the last press that moved there. Clearing armed below keeps a held button
        // from choosing on the next pass.
        if (current_ == previous_ && m_.armed) return true;
        m_.armed = false;
      } else {
        WaitForRepeat(con_, c - 52, 6);
        Move(&FileList::Right);
      }
    } else if (r < 10) {
      WaitForRepeat(con_, 10 - r, 3);
      Move(&FileList::Up);
    } else {
      WaitForRepeat(con_, r - 19, 3);
      Move(&FileList::Down);
    }
    // A press on a blank cell past the last record lands on the last record.
    current_ = std::min(current_, count_);
    if (current_ != previous_) Redraw();
    return false;
  }

  void Wheel(int notches) {
    if (notches == 0) return;
    // All notches are applied before the comparison, so a fast turn costs one redraw.
    const int oldFirst = first_;
    for (int i = 0; i < kWheelStep * std::abs(notches); ++i) notches < 0 ? Up() : Down();
    if (first_ != oldFirst || current_ != previous_) Redraw();
  }

  int Move(void (FileList::*move)()) {
    const int oldFirst = first_;
    (this->*move)();
    if (first_ != oldFirst || current_ != previous_) Redraw();
    return 0;
  }

  void Up() {
    if (current_ > 1) --current_;
    // first_ moves in whole columns of ten, so it stays at 1, 11, 21 and so on, and a record keeps
    // its row while the list scrolls.
    if (first_ > current_) first_ = std::max(first_ - 10, 1);
  }
  void Down() {
    if (current_ < count_) ++current_;
    if (current_ > first_ + kVisible - 1) first_ += 10;
  }
  void Left() {
    if (current_ > 10) {
      current_ -= 10;
      if (first_ > current_) first_ -= 10;
    } else if (current_ > 1) {
      current_ = 1;
    }
  }
  void Right() {
    if (count_ - current_ > 9) {
      current_ += 10;
      if (current_ > first_ + kVisible - 1) first_ += 10;
    } else if (count_ > current_) {
      current_ = count_;
      if (count_ - first_ >= kVisible) first_ += 10;
    }
  }
  void PgUp() {
    if (current_ <= 1) return;
    if (first_ > 1) {
      // Places the target in the first column on the same row: from first_ 21 and current_ 45,
      // first_ becomes 11 and current_ 15. The loop below brings an overshoot back to 1.
      first_ -= 10 * (3 - (current_ - first_) / 10);
      while (first_ < 1) first_ += 10;
    }
    current_ = std::max(current_ - kVisible, 1);
  }
  void PgDn() {
    if (count_ <= current_) return;
    if (count_ > first_ + kVisible - 1) {
      // Places the target in the third column: with 100 records, first_ 1 and current_ 15 become
      // 21 and 45. The loop below steps back until the last record falls in the third column or
      // later.
      first_ += 10 * ((current_ - first_) / 10 + 1);
      while (count_ - first_ < 20) first_ -= 10;
    }
    current_ = std::min(current_ + kVisible, count_);
  }
  void Home() { first_ = current_ = 1; }
  void End() {
    // Puts the last record in the third column: both 45 and 50 records give 21. Short lists give a
    // value below 1, which the next line raises.
    first_ = count_ % 10 == 0 ? count_ - 29 : count_ - count_ % 10 - 19;
    first_ = std::max(first_, 1);
    current_ = count_;
  }

  std::string Record(int k) const {
    std::string record(kRecordLength, ' ');
    GetRecord(records_, k, record);
    return record;
  }

  void Redraw() {
    PointerHidden hidden(Pointer(con_.input, mouse_ != 0, pointerShown_));
    for (int place = 0; place < kVisible; ++place) {
      const int k = first_ + place;
      const int row = 10 + place % 10, col = 10 + 15 * (place / 10);
      if (k <= count_)
        con_.screen.PrintAt(Record(k), row, col, k == current_ ? highlight_ : normal_, page_, fast_);
      else
        con_.screen.PrintAt(std::string(kRecordLength, ' '), row, col, normal_, page_, fast_);
    }
    // The thumb runs from column 10 to 51: record 15 of 30 gives 10 + 615 / 30 = 30. The old thumb
    // is erased before the new one is drawn, so an unchanged column still ends up highlighted.
    const int t = 10 + 41 * current_ / count_;
    const std::string track(1, static_cast<char>(kTrackChar));
    con_.screen.PrintAt(track, kTrackRow, thumb_, normal_, page_, fast_);
    con_.screen.PrintAt(track, kTrackRow, t, highlight_, page_, fast_);
    thumb_ = t;
    TakeHighlighted();
    std::string field = spec_;
    field.resize(49, ' ');
    con_.screen.PrintAt(field, 4, 22, normal_, page_, fast_);
    // Marks what the screen now shows; callers compare against it to decide on a redraw, and
    // PressStep to recognise a second press.
    previous_ = current_;
  }

  void TakeHighlighted() { spec_ = RecordName(Record(current_)); }

  int Leave(int code) {
    TakeHighlighted();
    return code;
  }

  Console& con_;
  std::string& spec_;
  int mouse_, page_, fast_;
  bool& pointerShown_;
  std::vector<std::uint8_t> records_ = std::vector<std::uint8_t>(kRoom * kRecordLength, ' ');
  int count_ = 0;
  int current_ = 1, first_ = 1, previous_ = 1, thumb_ = 10;
  std::uint8_t normal_ = 0x30, highlight_ = 0x1E;
  ListMouse m_;
};

}  // namespace

void FILELIST(Console& con, std::string& fileSpec, int searchAttr, int& result, int mouse, int page, int fast,
              std::uint8_t& fieldAttr, int colourFlag, bool& pointerShown) {
  FileList list(con, fileSpec, mouse, page, fast, pointerShown);
  if (!list.Collect(searchAttr)) {
    fileSpec.clear();
    result = 0;
    return;
  }
  list.SetColours(colourFlag, fieldAttr);
  result = list.Run();
}

}  // namespace tavix
