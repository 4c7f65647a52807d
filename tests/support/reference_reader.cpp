#include "support/reference_reader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "support/sauce_hints.h"

namespace tavix::testing {
namespace {

constexpr int kMostRows = 1'000'000;  // a wild cursor move draws nothing past this
constexpr std::uint8_t kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
std::uint8_t U8(char c) { return static_cast<std::uint8_t>(c); }

// The screen of a caller's ANSI-BBS terminal, as tall as the file draws it: a row is part of
// it once something is drawn on it or a line end leaves it, so a last CR LF adds no row. LF
// keeps its column, but in a file of LF lines (none ends with CR LF: the CRs were lost on the
// way, as the corpus's files show) it starts a new line.
class Terminal {
 public:
  explicit Terminal(int width) : width_(std::max(1, width)) {}

  std::uint8_t attr = 0x07;
  bool ice = false;
  bool insert = false;
  bool lfLines = false;

  int Row() const { return row_; }
  int Col() const { return col_; }
  int Width() const { return width_; }
  bool WrapPending() const { return pending_; }

  // A glyph at the cursor. The last column leaves a wrap pending: the next glyph starts the
  // next row, and a CR or a move in between cancels it.
  void Print(std::uint8_t ch) {
    if (pending_) {
      pending_ = false;
      col_ = 0;
      ++row_;
    }
    if (insert) {
      std::vector<RefCell>* line = Line(row_);
      if (line != nullptr) {
        std::move_backward(line->begin() + col_, line->end() - 1, line->end());
      }
    }
    Set(row_, col_, {ch, attr});
    if (col_ == width_ - 1) {
      pending_ = true;
    } else {
      ++col_;
    }
  }
  void CarriageReturn() {
    col_ = 0;
    pending_ = false;
  }
  void LineFeed() {
    Line(row_);
    ++row_;
    pending_ = false;
    if (lfLines) col_ = 0;
  }
  void Tab() { MoveTo(row_, std::min((col_ / 8 + 1) * 8, width_ - 1)); }
  void MoveTo(int row, int col) {
    row_ = std::clamp(row, 0, kMostRows);
    col_ = std::clamp(col, 0, width_ - 1);
    pending_ = false;
  }
  void MoveBy(int rows, int cols) { MoveTo(row_ + rows, col_ + cols); }
  void Save() { saved_ = {row_, col_}; }
  void Restore() { MoveTo(saved_.first, saved_.second); }

  // 0: from the cursor to the end, 1: from the start to the cursor, 2: all of it; with blanks
  // in the current attribute.
  void ClearLine(int mode) {
    const int from = mode == 0 ? col_ : 0;
    const int to = mode == 1 ? col_ : width_ - 1;
    for (int c = from; c <= to; ++c) Set(row_, c, {0x20, attr});
  }
  void ClearScreen(int mode) {
    const int rows = static_cast<int>(rows_.size());
    const int from = mode == 0 ? row_ + 1 : 0;
    const int to = mode == 1 ? row_ - 1 : rows - 1;
    for (int r = from; r <= to && r < rows; ++r) std::fill(rows_[r].begin(), rows_[r].end(), RefCell{0x20, attr});
    if (mode != 2) ClearLine(mode);
  }
  void Fill(int top, int left, int bottom, int right, RefCell cell) {
    for (int r = std::max(0, top); r <= bottom; ++r)
      for (int c = std::max(0, left); c <= std::min(right, width_ - 1); ++c) Set(r, c, cell);
  }
  RefCell Get(int row, int col) {
    const std::vector<RefCell>* line = Line(row);
    return line == nullptr ? RefCell{} : (*line)[static_cast<std::size_t>(col)];
  }
  void Set(int row, int col, RefCell cell) {
    std::vector<RefCell>* line = Line(row);
    if (line != nullptr) (*line)[static_cast<std::size_t>(col)] = cell;
  }

  RefScreen Take() {
    RefScreen out;
    out.width = width_;
    out.rows = std::move(rows_);
    out.ice = ice;
    return out;
  }

 private:
  // Row `row`, made part of the screen with those above it; none past kMostRows.
  std::vector<RefCell>* Line(int row) {
    if (row < 0 || row >= kMostRows) return nullptr;
    while (static_cast<int>(rows_.size()) <= row) rows_.emplace_back(static_cast<std::size_t>(width_));
    return &rows_[static_cast<std::size_t>(row)];
  }

  int width_;
  int row_ = 0, col_ = 0;
  bool pending_ = false;
  std::pair<int, int> saved_{0, 0};
  std::vector<std::vector<RefCell>> rows_;
};

// SGR's state: colours in ANSI order, the attribute made from them.
struct Rendition {
  int fg = 7, bg = 0;
  bool bold = false, blink = false, reverse = false, conceal = false;

  std::uint8_t Attr() const {
    int f = kAnsiToDos[fg], b = kAnsiToDos[bg];
    if (reverse) std::swap(f, b);
    if (conceal) f = b;
    return static_cast<std::uint8_t>(f | (bold && !conceal ? 0x08 : 0) | b << 4 | (blink ? 0x80 : 0));
  }
  void Apply(int p) {
    if (p == 0) *this = {};
    if (p == 1) bold = true;
    if (p == 5) blink = true;
    if (p == 7) reverse = true;
    if (p == 8) conceal = true;
    if (p == 22) bold = false;
    if (p == 25) blink = false;
    if (p == 27) reverse = false;
    if (p >= 30 && p <= 37) fg = p - 30;
    if (p == 39) fg = 7;
    if (p >= 40 && p <= 47) bg = p - 40;
    if (p == 49) bg = 0;
    if (p >= 90 && p <= 97) {
      fg = p - 90;
      bold = true;
    }
    if (p >= 100 && p <= 107) {
      bg = p - 100;
      blink = true;
    }
  }
};

// What a dialect's code at the start of the text did.
struct Code {
  std::size_t size = 0;  // bytes taken; 0 where no code starts
  bool end = false;      // the end of the displayable text
};

class TextReader {
 public:
  TextReader(RefDialect dialect, int width, bool ice) : dialect_(dialect), term_(width) { term_.ice = ice; }

  RefScreen Read(std::string_view text) {
    term_.lfLines = text.find('\n') != std::string_view::npos && text.find("\r\n") == std::string_view::npos;
    const bool terminal = dialect_ != RefDialect::kText;  // plain text: every byte a glyph but line ends
    for (std::size_t i = 0; i < text.size();) {
      const std::string_view rest = text.substr(i);
      const std::uint8_t c = U8(rest[0]);
      if (c == 0x1A) break;
      if (terminal) {
        const Code code = DialectCode(rest);
        if (code.end) break;
        if (code.size > 0) {
          i += code.size;
          continue;
        }
        if (c == 0x1B) {
          i += Escape(rest);
          continue;
        }
      }
      if (c == '\r') {
        term_.CarriageReturn();
      } else if (c == '\n') {
        term_.LineFeed();
      } else if (terminal && c == '\t') {
        term_.Tab();
      } else if (terminal && c == '\b') {
        term_.MoveBy(0, -1);
      } else if (!(terminal && c == 0x07)) {
        term_.Print(c);
      }
      ++i;
    }
    return term_.Take();
  }

 private:
  void SetRendition() { term_.attr = sgr_.Attr(); }

  // ESC at the start of `rest`: the bytes of its sequence.
  std::size_t Escape(std::string_view rest) {
    if (rest.size() < 2 || rest[1] != '[') return 1;
    std::size_t i = 2;
    const char marker = i < rest.size() && rest[i] >= 0x3C && rest[i] <= 0x3F ? rest[i++] : '\0';
    std::vector<int> params;
    bool any = false;
    int value = -1;
    for (; i < rest.size() && U8(rest[i]) >= 0x30 && U8(rest[i]) <= 0x3F; ++i) {
      any = true;
      if (IsDigit(rest[i])) {
        value = std::min((value < 0 ? 0 : value * 10) + (rest[i] - '0'), 99999);
      } else if (rest[i] == ';') {
        params.push_back(value);
        value = -1;
      }
    }
    params.push_back(value);
    while (i < rest.size() && U8(rest[i]) >= 0x20 && U8(rest[i]) <= 0x2F) ++i;
    if (i >= rest.size()) return rest.size();
    const char final = rest[i];
    if (U8(final) < 0x40 || U8(final) > 0x7E) return i;  // broken off: the byte is read anew
    ++i;
    auto param = [&](std::size_t n, int missing) { return n < params.size() && params[n] > 0 ? params[n] : missing; };
    if (marker == '?') {
      if ((final == 'h' || final == 'l') && std::find(params.begin(), params.end(), 33) != params.end())
        term_.ice = final == 'h';
      return i;
    }
    if (marker != '\0') return i;
    switch (final) {
      case 'H':
      case 'f': term_.MoveTo(param(0, 1) - 1, param(1, 1) - 1); break;
      case 'A': term_.MoveBy(-param(0, 1), 0); break;
      case 'B': term_.MoveBy(param(0, 1), 0); break;
      case 'C': term_.MoveBy(0, param(0, 1)); break;
      case 'D': term_.MoveBy(0, -param(0, 1)); break;
      case 's': term_.Save(); break;
      case 'u': term_.Restore(); break;
      case 'J':
        term_.ClearScreen(std::max(0, params[0]));
        if (params[0] == 2) term_.MoveTo(0, 0);
        break;
      case 'K': term_.ClearLine(std::max(0, params[0])); break;
      case 'm':
        for (const int p : params) sgr_.Apply(std::max(0, p));
        SetRendition();
        break;
      case 'M':
      case 'N':
        // ANSI music: its notes run to the next 0Eh.
        if (!any) {
          const std::size_t end = rest.find('\x0e', i);
          return end == std::string_view::npos ? rest.size() : end + 1;
        }
        break;
      default: break;
    }
    return i;
  }

  Code DialectCode(std::string_view rest) {
    auto hexAttr = [&](std::size_t at) -> int {
      if (rest.size() < at + 2) return -1;
      const int high = HexDigit(rest[at]), low = HexDigit(rest[at + 1]);
      return high < 0 || low < 0 ? -1 : high << 4 | low;
    };
    switch (dialect_) {
      case RefDialect::kPcboard:
        if (rest.starts_with("@X") && hexAttr(2) >= 0) return SetAttr(hexAttr(2), 4);
        return {};
      case RefDialect::kWildcat:
        if (rest[0] == '@' && hexAttr(1) >= 0 && rest.size() > 3 && rest[3] == '@') return SetAttr(hexAttr(1), 4);
        return {};
      case RefDialect::kTelegard:
        if (rest[0] == '`' && hexAttr(1) >= 0) return SetAttr(hexAttr(1), 3);
        return {};
      case RefDialect::kPipe: return Pipe(rest);
      case RefDialect::kCtrlA: return CtrlA(rest);
      case RefDialect::kAvatar: return Avatar(rest);
      default: return {};
    }
  }

  Code SetAttr(int attr, std::size_t size) {
    term_.attr = static_cast<std::uint8_t>(attr);
    return {size};
  }

  Code Pipe(std::string_view rest) {
    if (rest[0] != '|' || rest.size() < 3) return {};
    if (rest.substr(1, 2) == "CL") {
      term_.ClearScreen(2);
      term_.MoveTo(0, 0);
      return {3};
    }
    // Mystic's cursor codes, |[X## to a column and |[Y## to a row, as the files that use them show.
    if (rest.size() >= 5 && rest[1] == '[' && (rest[2] == 'X' || rest[2] == 'Y') && IsDigit(rest[3]) &&
        IsDigit(rest[4])) {
      const int n = std::max(1, (rest[3] - '0') * 10 + (rest[4] - '0')) - 1;
      term_.MoveTo(rest[2] == 'Y' ? n : term_.Row(), rest[2] == 'X' ? n : term_.Col());
      return {5};
    }
    if (!IsDigit(rest[1]) || !IsDigit(rest[2])) return {};
    const int n = (rest[1] - '0') * 10 + (rest[2] - '0');
    if (n > 31) return {};
    if (n < 16) return SetAttr((term_.attr & 0xF0) | n, 3);
    return SetAttr((term_.attr & 0x0F) | (n - 16) << 4, 3);
  }

  Code CtrlA(std::string_view rest) {
    if (rest[0] != '\x01') return {};
    if (rest.size() < 2) return {1};
    const std::uint8_t op = U8(rest[1]);
    const std::uint8_t a = term_.attr;
    if (op > 0x7F) {
      term_.MoveBy(0, op - 0x7F);
      return {2};
    }
    const char upper = static_cast<char>(op >= 'a' && op <= 'z' ? op - 'a' + 'A' : op);
    static constexpr std::string_view kColours = "KRGYBMCW";
    if (const std::size_t fg = kColours.find(upper); fg != std::string_view::npos)
      return SetAttr((a & 0xF8) | kAnsiToDos[fg], 2);
    if (upper >= '0' && upper <= '7') return SetAttr((a & 0x8F) | kAnsiToDos[upper - '0'] << 4, 2);
    switch (upper) {
      case 'H': return SetAttr(a | 0x08, 2);
      case 'I':
      case 'E': return SetAttr(a | 0x80, 2);
      case 'N': return SetAttr(0x07, 2);
      case 'L':
        term_.ClearScreen(2);
        term_.MoveTo(0, 0);
        break;
      case '\'': term_.MoveTo(0, 0); break;
      case 'J': term_.ClearScreen(0); break;
      case '>': term_.ClearLine(0); break;
      case '<': term_.MoveBy(0, -1); break;
      case '[': term_.CarriageReturn(); break;
      case ']': term_.LineFeed(); break;
      case 'A': term_.Print(0x01); break;
      case 'Z': return {2, true};
      case '/':
        // Synchronet counts a full row as wrapped already: its cursor is then at column 1.
        if (term_.Col() != 0 && !term_.WrapPending()) {
          term_.CarriageReturn();
          term_.LineFeed();
        }
        break;
      case '+': stack_.push_back(a); break;
      case '-':
        if (!stack_.empty()) {
          term_.attr = stack_.back();
          stack_.pop_back();
        }
        break;
      default: break;  // pauses, delays and codes of the board's own
    }
    return {2};
  }

  Code Avatar(std::string_view rest) {
    const std::uint8_t c = U8(rest[0]);
    auto at = [&](std::size_t n) { return U8(rest[n]); };
    if (c == 0x0C) {
      term_.insert = false;
      term_.attr = 0x03;
      term_.ClearScreen(2);
      term_.MoveTo(0, 0);
      return {1};
    }
    if (c == 0x19) {
      if (rest.size() < 3) return {rest.size()};
      for (int k = 0; k < at(2); ++k) term_.Print(at(1));
      return {3};
    }
    if (c != 0x16) return {};
    if (rest.size() < 2) return {1};
    static constexpr std::size_t kArgs[] = {0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 5, 5, 3, 4, 0};
    const std::uint8_t op = at(1);
    if (op == 0x19) {
      // A pattern of n bytes, repeated.
      if (rest.size() < 3 || rest.size() < 4 + std::size_t{at(2)}) return {rest.size()};
      const std::size_t n = at(2);
      for (int k = 0; k < at(3 + n); ++k)
        for (std::size_t j = 0; j < n; ++j) term_.Print(at(3 + j));
      return {4 + n};
    }
    const std::size_t args = op < std::size(kArgs) ? kArgs[op] : 0;
    if (rest.size() < 2 + args) return {rest.size()};
    term_.insert = false;
    const int row = term_.Row(), col = term_.Col();
    switch (op) {
      case 0x01: term_.attr = at(2) & 0x7F; break;
      case 0x02: term_.attr |= 0x80; break;
      case 0x03: term_.MoveBy(-1, 0); break;
      case 0x04: term_.MoveBy(1, 0); break;
      case 0x05: term_.MoveBy(0, -1); break;
      case 0x06: term_.MoveBy(0, 1); break;
      case 0x07: term_.ClearLine(0); break;
      case 0x08: term_.MoveTo(at(2) - 1, at(3) - 1); break;
      case 0x09: term_.insert = true; break;
      case 0x0A:
      case 0x0B: Scroll(op == 0x0A ? at(2) : -at(2), at(3) - 1, at(4) - 1, at(5) - 1, at(6) - 1); break;
      case 0x0C:
        term_.attr = at(2);
        term_.Fill(row, col, row + at(3) - 1, col + at(4) - 1, {0x20, term_.attr});
        break;
      case 0x0D:
        term_.attr = at(2);
        term_.Fill(row, col, row + at(4) - 1, col + at(5) - 1, {at(3), term_.attr});
        break;
      case 0x0E:
        for (int k = col; k < term_.Width() - 1; ++k) term_.Set(row, k, term_.Get(row, k + 1));
        term_.Set(row, term_.Width() - 1, {0x20, term_.attr});
        break;
      default: break;
    }
    return {2 + args};
  }

  // The area's rows move up by `lines` (down for a negative count), blanks coming in.
  void Scroll(int lines, int top, int left, int bottom, int right) {
    const int height = bottom - top + 1;
    if (height <= 0 || left > right) return;
    const std::vector<RefCell> blank(static_cast<std::size_t>(term_.Width()), RefCell{0x20, term_.attr});
    for (int k = 0; k < height; ++k) {
      const int r = lines > 0 ? top + k : bottom - k;
      const int from = r + lines;
      for (int c = left; c <= right && c < term_.Width(); ++c)
        term_.Set(r, c, from >= top && from <= bottom ? term_.Get(from, c) : RefCell{0x20, term_.attr});
    }
  }

  RefDialect dialect_;
  Terminal term_;
  Rendition sgr_;
  std::vector<std::uint8_t> stack_;
};

RefScreen ReadBin(std::string_view data, int width, bool ice) {
  RefScreen screen;
  screen.width = width;
  screen.ice = ice;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const std::size_t cell = i / 2;
    if (cell % static_cast<std::size_t>(width) == 0) screen.rows.emplace_back(static_cast<std::size_t>(width));
    screen.rows.back()[cell % static_cast<std::size_t>(width)] = {U8(data[i]), U8(data[i + 1])};
  }
  return screen;
}

// XBin: header, palette, font, then cells, raw or in runs.
RefScreen ReadXbin(std::string_view data) {
  RefScreen screen;
  if (data.size() < 11 || !data.starts_with("XBIN\x1a")) return screen;
  const int width = U8(data[5]) | U8(data[6]) << 8;
  const int height = U8(data[7]) | U8(data[8]) << 8;
  const int fontHeight = U8(data[9]);
  const std::uint8_t flags = U8(data[10]);
  screen.width = width;
  screen.ice = (flags & 0x08) != 0;
  std::size_t at = 11;
  if ((flags & 0x01) != 0) {
    if (data.size() < at + 48) return screen;
    std::array<std::array<std::uint8_t, 3>, 16> palette{};
    for (std::size_t i = 0; i < 48; ++i) palette[i / 3][i % 3] = U8(data[at + i]);
    screen.palette = palette;
    at += 48;
  }
  if ((flags & 0x02) != 0) {
    const int glyphs = (flags & 0x10) != 0 ? 512 : 256;
    const std::size_t size = static_cast<std::size_t>(glyphs) * static_cast<std::size_t>(fontHeight);
    if (data.size() < at + size) return screen;
    const std::string_view bits = data.substr(at, size);
    screen.font = RefFont{fontHeight, glyphs, std::vector<std::uint8_t>(bits.begin(), bits.end())};
    at += size;
  }
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<RefCell> out;
  out.reserve(cells);
  auto next = [&]() -> int { return at < data.size() ? U8(data[at++]) : -1; };
  while (out.size() < cells && at < data.size()) {
    if ((flags & 0x04) == 0) {
      const int ch = next(), attr = next();
      if (attr < 0) break;
      out.push_back({static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)});
      continue;
    }
    const int head = next();
    const int kind = head >> 6, count = (head & 0x3F) + 1;
    const int ch = kind == 1 || kind == 3 ? next() : 0;
    const int attr = kind == 2 || kind == 3 ? next() : 0;
    for (int k = 0; k < count && out.size() < cells; ++k) {
      const int c = kind == 1 || kind == 3 ? ch : next();
      const int a = kind == 2 || kind == 3 ? attr : next();
      if (c < 0 || a < 0) break;
      out.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(a)});
    }
  }
  out.resize(cells);
  for (int r = 0; r < height; ++r) {
    const auto begin = out.begin() + static_cast<std::ptrdiff_t>(r) * width;
    screen.rows.emplace_back(begin, begin + width);
  }
  return screen;
}

}  // namespace

std::optional<RefDialect> RefDialectNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, RefDialect> kNames[] = {
      {"pcboard", RefDialect::kPcboard}, {"ansi", RefDialect::kAnsi},         {"avatar", RefDialect::kAvatar},
      {"wildcat", RefDialect::kWildcat}, {"telegard", RefDialect::kTelegard}, {"pipe", RefDialect::kPipe},
      {"ctrla", RefDialect::kCtrlA},     {"bin", RefDialect::kBin},           {"xbin", RefDialect::kXbin},
      {"text", RefDialect::kText}};
  for (const auto& [each, dialect] : kNames)
    if (each == name) return dialect;
  return std::nullopt;
}

RefScreen ReferenceRead(RefDialect dialect, std::string_view file) {
  const SplitFile split = SplitSauce(std::string(file));
  const SauceHints& sauce = split.sauce;
  // The ANSi flags belong to ASCII, ANSi and ANSiMation, and to BinaryText.
  const bool flags = sauce.present && ((sauce.dataType == 1 && sauce.fileType <= 2) || sauce.dataType == 5);
  const bool ice = flags && (sauce.tflags & 0x01) != 0;
  switch (dialect) {
    case RefDialect::kXbin: return ReadXbin(split.content);
    case RefDialect::kBin: {
      const bool sized = sauce.present && sauce.dataType == 5 && sauce.fileType > 0;
      return ReadBin(split.content, sized ? sauce.fileType * 2 : 160, ice);
    }
    default: {
      const bool sized = sauce.present && sauce.dataType == 1 && sauce.tinfo1 > 0;
      return TextReader(dialect, sized ? sauce.tinfo1 : 80, ice).Read(split.content);
    }
  }
}

}  // namespace tavix::testing
