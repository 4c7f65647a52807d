#include "console/cursor_text.h"

#include <algorithm>

#include "console/console.h"

namespace tavix {

void CursorText::Print(std::string_view text) {
  Cursor& c = con_.machine.GetCursor();
  VideoPage& page = con_.machine.Video();
  const std::uint8_t attr = printColour_.Attr();
  for (char ch : text) {
    page.Char(c.row, c.col) = static_cast<std::uint8_t>(ch);
    page.Attr(c.row, c.col) = attr;
    if (c.col < kScreenCols) {
      ++c.col;
    } else if (c.row <= 23) {
      ++c.row;
      c.col = 1;
    }
  }
}

void CursorText::LineFeed() {
  Cursor& c = con_.machine.GetCursor();
  c.col = 1;
  if (c.row < 24) {
    ++c.row;
    return;
  }
  VideoPage& page = con_.machine.Video();
  auto row = [&](int r) { return page.bytes.begin() + static_cast<long>(VideoPage::Offset(r, 1)); };
  std::copy(row(2), row(25), row(1));
  const std::uint8_t attr = printColour_.Attr();
  for (int col = 1; col <= kScreenCols; ++col) page.Char(24, col) = ' ', page.Attr(24, col) = attr;
  con_.machine.NoteScroll({1, 24, 1});
  ++scrolls_;
  c.row = 24;
}

void CursorText::ClearScreen() {
  BlankImage(con_.machine.Video(), printColour_.Attr());
  con_.screen.Locate(1, 1);
}

}  // namespace tavix
