#pragma once
// A small VT interpreter for tests: enough of xterm to check that presenter output draws
// the intended picture. It knows CR, LF, RI, CUP, CUF, CHA, ED 2, EL 0, ECH, SGR (16 colours
// and 24-bit), DECSTBM, SU/SD, cursor visibility and shape, with autowrap off and no output
// post-processing. With background-colour erase, erases take the current colours without
// blink, as libvterm does; without it (GNU screen's default) they leave the default colours.
// A cell in the default colours is "plain": no PC attribute shows so. Anything else fails
// the test. Bright backgrounds (SGR 100-107, or 24-bit) set attribute bit 7 as iCE colours do.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "machine/video_page.h"
#include "text/cp437.h"

namespace tavix::testing {

class ModelTerminal {
 public:
  // The page is expected `above` rows down and `left` columns in.
  explicit ModelTerminal(int rows = kScreenRows, int cols = kScreenCols, bool colourErase = true, int above = 0,
                         int left = 0)
      : rows_(rows),
        cols_(cols),
        above_(above),
        left_(left),
        colourErase_(colourErase),
        cells_(static_cast<std::size_t>(rows * cols)),
        bottom_(rows) {}

  struct Cell {
    char32_t glyph = U' ';
    std::uint8_t attr = 0x07;
    bool plain = true;   // in the terminal's default colours
    bool blink = false;  // SGR 5; attribute bit 7 is set by it or by a bright background
  };

  void Write(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b == 0x1b) {
        i = Escape(s, i);
      } else if (b == '\r') {
        col_ = 1, ++i;
      } else if (b == '\n') {
        if (row_ == bottom_)
          Scroll(1);
        else if (row_ < rows_)
          ++row_;
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        ADD_FAILURE() << "control byte " << int(b) << " reached the terminal";
        ++i;
      } else {
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 7);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        Put(cp);
        i += len;
      }
    }
  }

  const Cell& At(int row, int col) const { return cells_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)]; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  bool CursorShown() const { return cursorShown_; }
  int CursorStyle() const { return cursorStyle_; }

  // A cell of the page where it is expected on the terminal.
  const Cell& OnPage(int row, int col) const { return At(row + above_, col + left_); }
  // The cursor on the page.
  int CursorPageRow() const { return row_ - above_; }
  int CursorPageCol() const { return col_ - left_; }

  // Page cells in the default colours: the picture is not the page's there.
  int PlainCellsOnPage() const {
    int n = 0;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) n += OnPage(r, c).plain;
    return n;
  }
  // Cells beside the page that are not blank in the default colours.
  int DrawnOutsidePage() const {
    int n = 0;
    for (int r = 1; r <= rows_; ++r)
      for (int c = 1; c <= cols_; ++c) {
        const bool onPage = r > above_ && r <= above_ + kScreenRows && c > left_ && c <= left_ + kScreenCols;
        n += !onPage && !(At(r, c).plain && At(r, c).glyph == U' ');
      }
    return n;
  }

  // The picture on the 80x25 page area as a page (glyphs mapped back to CP437).
  VideoPage Page() const {
    VideoPage p;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) {
        auto code = Cp437FromUnicode(OnPage(r, c).glyph);
        p.Char(r, c) = code ? *code : '?';
        p.Attr(r, c) = OnPage(r, c).attr;
      }
    return p;
  }

 private:
  Cell& Mut(int row, int col) { return cells_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)]; }

  void Put(char32_t cp) {
    Mut(row_, col_) = {cp, attr_, defaultFg_ || defaultBg_, blink_};
    if (col_ < cols_) ++col_;  // autowrap is off: the last column is overwritten in place
  }

  std::size_t Escape(std::string_view s, std::size_t i) {
    if (i + 1 < s.size() && s[i + 1] == 'M') {  // reverse index
      if (row_ == top_)
        Scroll(-1);
      else if (row_ > 1)
        --row_;
      return i + 2;
    }
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      ADD_FAILURE() << "unexpected escape";
      return i + 1;
    }
    std::size_t j = i + 2;
    std::string params;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F)
      params += s[j++];
    if (j >= s.size()) {
      ADD_FAILURE() << "cut-off sequence";
      return j;
    }
    Csi(params, s[j]);
    return j + 1;
  }

  static std::vector<int> Numbers(const std::string& p) {
    std::vector<int> out;
    int v = 0;
    bool any = false;
    for (char c : p) {
      if (c == ';') {
        out.push_back(any ? v : -1);
        v = 0, any = false;
      } else if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0'), any = true;
      }
    }
    out.push_back(any ? v : -1);
    return out;
  }

  void Csi(const std::string& p, char f) {
    if (p == "?25" && (f == 'h' || f == 'l')) {
      cursorShown_ = f == 'h';
      return;
    }
    if (!p.empty() && p.back() == ' ' && f == 'q') {
      cursorStyle_ = std::stoi(p);
      return;
    }
    auto n = Numbers(p);
    auto arg = [&](std::size_t k, int def) { return k < n.size() && n[k] > 0 ? n[k] : def; };
    switch (f) {
      case 'H': row_ = std::min(arg(0, 1), rows_), col_ = std::min(arg(1, 1), cols_); break;
      case 'C': col_ = std::min(col_ + arg(0, 1), cols_); break;
      case 'G': col_ = std::min(arg(0, 1), cols_); break;
      case 'J':
        ASSERT_EQ(n[0], 2);
        for (Cell& c : cells_) c = Erased();
        break;
      case 'K':
        ASSERT_EQ(n[0], -1);
        for (int c = col_; c <= cols_; ++c) Mut(row_, c) = Erased();
        break;
      case 'X':
        for (int c = col_; c < col_ + arg(0, 1) && c <= cols_; ++c) Mut(row_, c) = Erased();
        break;
      case 'r':
        top_ = arg(0, 1), bottom_ = arg(1, rows_);
        row_ = col_ = 1;
        break;
      case 'S':
      case 'T': Scroll(f == 'S' ? arg(0, 1) : -arg(0, 1)); break;
      case 'm': Sgr(n); break;
      default: ADD_FAILURE() << "unexpected CSI " << p << f;
    }
  }

  void Scroll(int lines) {
    std::vector<Cell> old = cells_;
    for (int r = top_; r <= bottom_; ++r) {
      const int from = r + lines;
      for (int c = 1; c <= cols_; ++c)
        Mut(r, c) =
            from >= top_ && from <= bottom_ ? old[static_cast<std::size_t>((from - 1) * cols_ + c - 1)] : Erased();
    }
  }

  Cell Erased() const {
    if (!colourErase_) return {U' ', 0x07, true};
    // An erase never blinks; a bright background stays.
    return {U' ', static_cast<std::uint8_t>(blink_ ? attr_ & 0x7F : attr_), defaultBg_};
  }

  static int FromAnsi(int a) { return ((a & 1) << 2) | (a & 2) | ((a & 4) >> 2); }
  static int FromRgb(int r, int g, int b) {
    static constexpr std::array<std::uint32_t, 16> kVga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    const std::uint32_t v = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    for (int i = 0; i < 16; ++i)
      if (kVga[i] == v) return i;
    ADD_FAILURE() << "colour not in the VGA palette";
    return 0;
  }

  void Sgr(const std::vector<int>& n) {
    for (std::size_t k = 0; k < n.size(); ++k) {
      const int v = n[k] < 0 ? 0 : n[k];
      if (v == 0)
        attr_ = 0x07, defaultFg_ = defaultBg_ = true, blink_ = false;
      else if (v == 5)
        attr_ |= 0x80, blink_ = true;
      else if (v >= 100 && v <= 107)
        attr_ = static_cast<std::uint8_t>((attr_ & 0x0F) | 0x80 | FromAnsi(v - 100) << 4), defaultBg_ = false;
      else if (v >= 30 && v <= 37)
        attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | FromAnsi(v - 30)), defaultFg_ = false;
      else if (v >= 90 && v <= 97)
        attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | 8 | FromAnsi(v - 90)), defaultFg_ = false;
      else if (v >= 40 && v <= 47)
        attr_ = static_cast<std::uint8_t>((attr_ & (blink_ ? 0x8F : 0x0F)) | FromAnsi(v - 40) << 4), defaultBg_ = false;
      else if ((v == 38 || v == 48) && k + 4 < n.size() && n[k + 1] == 2) {
        (v == 38 ? defaultFg_ : defaultBg_) = false;
        const int pc = FromRgb(n[k + 2], n[k + 3], n[k + 4]);
        if (v == 38)
          attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | pc);
        else
          attr_ = static_cast<std::uint8_t>((attr_ & (blink_ ? 0x8F : 0x0F)) | (pc & 7) << 4 | (pc & 8 ? 0x80 : 0));
        k += 4;
      } else
        ADD_FAILURE() << "unexpected SGR " << v;
    }
  }

  int rows_, cols_;
  int above_, left_;
  bool colourErase_;
  std::vector<Cell> cells_;
  int bottom_;
  int row_ = 1, col_ = 1, top_ = 1;
  std::uint8_t attr_ = 0x07;
  bool defaultFg_ = true, defaultBg_ = true;
  bool blink_ = false;
  bool cursorShown_ = true;
  int cursorStyle_ = 0;
};

}  // namespace tavix::testing
