// Search: a text looked for in what the view shows of the document's lines.
#include "viewer/view_search.h"

#include <algorithm>

#include "console/console.h"
#include "export/ask_output.h"
#include "machine/keyboard.h"
#include "text/cp437.h"
#include "viewer/tavix.h"

namespace tavix {
namespace {

constexpr int kEnter = 13;

bool HasCapital(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return Cp437Small(static_cast<std::uint8_t>(c)) != static_cast<std::uint8_t>(c); });
}

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Cp437Small(static_cast<std::uint8_t>(c)));
  return out;
}

// Lines looked at backwards a stretch at a time, each from its first line on: the document
// finds its lines fastest in order.
constexpr std::int64_t kBackwardStretch = 1024;

}  // namespace

SearchText MakeSearchText(std::string typed) {
  const bool exact = HasCapital(typed);
  return {std::move(typed), exact};
}

std::size_t FindAfter(std::string_view shown, const SearchText& s, std::size_t from) {
  if (s.text.empty() || from > shown.size()) return std::string_view::npos;
  if (s.exactCase) return shown.find(s.text, from);
  return Folded(shown).find(s.text, from);
}

std::size_t FindBefore(std::string_view shown, const SearchText& s, std::size_t before) {
  if (s.text.empty() || before == 0) return std::string_view::npos;
  const std::size_t last = before == std::string_view::npos ? before : before - 1;
  if (s.exactCase) return shown.rfind(s.text, last);
  return Folded(shown).rfind(s.text, last);
}

std::uint8_t MarkedAttr(std::uint8_t attr) {
  const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  if (fg == bg) return 0x70;
  return static_cast<std::uint8_t>(fg << 4 | bg);
}

void AskSearchText(Console& con, ProgramState& state, std::string& text, int& key) {
  state.commandScreen.emplace();
  con.screen.SaveRect(*state.commandScreen, 1, 1, 25, 80, 0, 0);
  PromptWindow(con, " Search for ");
  // An editor of its own: the one the other prompts share keeps the settings they left it.
  LineEditor editor(con.machine);
  editor.EditOptions({.fill = "\xB0"});
  editor.EditStart({.column = 1});
  editor.EditKeys({});
  std::string field(kPromptWidth, ' ');
  int length = 0;
  con.screen.Locate(kPromptRow, kPromptCol);
  constexpr int kMayStayShort = 0;
  editor.EditLine(field, length, charclass::kPrintable | charclass::kHigh | charclass::kSpace, kMayStayShort,
                  kPromptFieldAttr, key);
  text = field.substr(0, static_cast<std::size_t>(length));
  con.screen.RestoreRect(*state.commandScreen, 1, 1, 25, 80, 0, 0);
  state.commandScreen.reset();
}

std::string Tavix::ShownLine(std::int64_t n) const {
  if (const Canvas* canvas = document_.CanvasOf()) {
    std::string shown;
    if (n < 1 || n > canvas->Rows()) return shown;
    for (const Cell& cell : canvas->Row(static_cast<int>(n - 1))) shown += static_cast<char>(cell.ch);
    return shown;
  }
  return ShownText(document_.GetLine(n), macroRules_);
}

std::optional<SearchMatch> Tavix::SearchForward(std::int64_t line, std::size_t from) const {
  for (std::int64_t n = std::max<std::int64_t>(line, 1); document_.HasLine(n); ++n) {
    const std::size_t at = FindAfter(ShownLine(n), *search_, n == line ? from : 0);
    if (at != std::string::npos) return SearchMatch{n, at};
  }
  return std::nullopt;
}

std::optional<SearchMatch> Tavix::SearchBackward(std::int64_t line, std::size_t before) const {
  for (std::int64_t last = line; last >= 1;) {
    const std::int64_t first = std::max<std::int64_t>(last - kBackwardStretch + 1, 1);
    std::optional<SearchMatch> found;
    for (std::int64_t n = first; n <= last; ++n) {
      const std::size_t at = FindBefore(ShownLine(n), *search_, n == line ? before : std::string::npos);
      if (at != std::string::npos) found = SearchMatch{n, at};
    }
    if (found) return found;
    last = first - 1;
  }
  return std::nullopt;
}

void Tavix::Search(int key) {
  if (key == '/') {
    std::string typed;
    int exit = 0;
    HidePointer();
    AskSearchText(con_, state_, typed, exit);
    if (exit != kEnter) return;
    // An empty text looks for the last one again, as n does.
    if (!typed.empty()) {
      search_ = MakeSearchText(std::move(typed));
      match_.reset();
    }
  }
  if (!search_) return Refuse(key);
  // From the last place found while its line is on the page; from the page otherwise.
  const bool onPage = match_ && match_->line >= view_.first && match_->line <= view_.last;
  std::optional<SearchMatch> found;
  if (key == 'N')
    found = onPage ? SearchBackward(match_->line, match_->at) : SearchBackward(view_.last, std::string::npos);
  else if (onPage)
    found = SearchForward(match_->line, match_->at + 1);
  else
    found = SearchForward(view_.first, 0);
  if (!found) {
    // Every new text not found says so; a run of n or N is a key refused again.
    if (key == '/') view_.lastRefused = 0;
    return Refuse(key);
  }
  match_ = found;
  ShowMatch(*found);
}

void Tavix::ShowMatch(const SearchMatch& found) {
  HidePointer();
  const int length = static_cast<int>(search_->text.size());
  const int at = static_cast<int>(found.at);
  bool redraw = false;
  const Canvas* canvas = document_.CanvasOf();
  if (canvas != nullptr && canvas->Width() > 80) {
    const int shownLength = std::min(length, 80);
    if (at < view_.column || at + shownLength > view_.column + 80) {
      // Sideways, the found text in the middle of the page.
      view_.column = std::clamp(at - (80 - shownLength) / 2, 0, canvas->Width() - 80);
      WriteColumn();
      redraw = true;
    }
  }
  std::int64_t first = found.line, last = found.line + 22;
  if (!document_.HasLine(last)) {
    // Near the end the page is the last page.
    view_.count = document_.LineCount();
    last = view_.count;
    first = std::max<std::int64_t>(last - 22, 1);
  }
  if (first != view_.first || last != view_.last) {
    view_.first = first, view_.last = last;
    WriteLineNumber();
    redraw = true;
  }
  if (redraw) {
    con_.screen.ScrollUp(2, 1, 24, 80, 0);
    DrawLines(view_.first, view_.last, 2);
  }

  const int row = 2 + static_cast<int>(found.line - view_.first);
  const int col = at - (canvas != nullptr ? view_.column : 0) + 1;
  const int right = std::min(col + length - 1, 80);
  Mark mark{row, col, {}};
  con_.screen.SaveRect(mark.cells, row, col, row, right, 0, 0);
  RectBuffer marked = mark.cells;
  for (std::size_t i = 1; i < marked.size(); i += 2) marked[i] = MarkedAttr(marked[i]);
  con_.screen.RestoreRect(marked, row, col, row, right, 0, 0);
  mark_ = std::move(mark);
}

void Tavix::Unmark() {
  if (!mark_) return;
  HidePointer();
  const int right = mark_->col + static_cast<int>(mark_->cells.size() / 2) - 1;
  con_.screen.RestoreRect(mark_->cells, mark_->row, mark_->col, mark_->row, right, 0, 0);
  mark_.reset();
}

}  // namespace tavix
