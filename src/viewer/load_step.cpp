// Loading a document and showing its first page, or the reason it failed.
#include <array>

#include "console/console.h"
#include "console/error_text.h"
#include "viewer/tavix.h"
#include "viewer/title_status_bars.h"

namespace tavix {

std::string Tavix::DialectTag() const {
  const Dialect d = document_.DialectOf();
  return d == Dialect::kPcboard ? "PCBoard with ANSI" : std::string(InfoOf(d).title);
}

RenderContext Tavix::Render() { return RenderContext{con_, state_, text_, view_.colour, macros_, macroRules_}; }

void Tavix::DrawLine(std::int64_t n, int row) {
  if (const Canvas* canvas = document_.CanvasOf()) return DrawCanvasRow(*canvas, n, row);
  state_.printColour = view_.colour;
  RenderContext ctx = Render();
  RenderLine(ctx, document_.GetLine(n), row);
}

void Tavix::DrawLines(std::int64_t from, std::int64_t to, int firstRow) {
  for (std::int64_t n = from; n <= to; ++n) DrawLine(n, firstRow + static_cast<int>(n - from));
}

void Tavix::DrawCanvasRow(const Canvas& canvas, std::int64_t n, int row) {
  // 80 cells from the first column shown; past the canvas's width the screen is blank.
  std::array<Cell, 80> cells{};
  if (n >= 1 && n <= canvas.Rows()) {
    const std::span<const Cell> from = canvas.Row(static_cast<int>(n - 1));
    for (int c = 0; c < 80 && view_.column + c < canvas.Width(); ++c)
      cells[static_cast<std::size_t>(c)] = from[static_cast<std::size_t>(view_.column + c)];
  }
  for (int c = 0; c < 80;) {
    // In mono every cell of a colour of its own shows as coded text does.
    const auto attr = [&](int i) {
      const std::uint8_t a = cells[static_cast<std::size_t>(i)].attr;
      return state_.colourMode || a == 0x07 ? a : std::uint8_t{0x02};
    };
    int end = c;
    std::string text;
    while (end < 80 && attr(end) == attr(c)) text += static_cast<char>(cells[static_cast<std::size_t>(end++)].ch);
    con_.screen.Locate(row, c + 1);
    con_.screen.PrintHere(text, attr(c));
    c = end;
  }
}

void Tavix::WriteColumn() {
  const Canvas* canvas = document_.CanvasOf();
  std::string field(10, ' ');
  if (canvas != nullptr && view_.column > 0) {
    const std::string col = "Col " + std::to_string(view_.column + 1);
    field.replace(field.size() - col.size(), col.size(), col);
  }
  if (canvas == nullptr) return;
  con_.screen.Locate(25, 46);
  con_.screen.PrintHere(field, attrs::kBars);
}

void Tavix::WriteLineNumber() {
  con_.screen.Locate(25, kLineNumbersColumn);
  con_.screen.PrintHere(LineNumbersText(view_.last, view_.count), attrs::kBars);
}

void Tavix::CountLines() {
  document_.CountSome(kCountStep);
  ShowCounting();
}

void Tavix::ShowCounting() {
  if (document_.Layout() != layout_) {
    // The line ends turned out to be others than the file's start showed: read it anew.
    HidePointer();
    mark_.reset();
    match_.reset();
    layout_ = document_.Layout();
    view_.count = -1;
    Top();
  }
  if (!document_.Counted() || view_.count >= 0) return;
  HidePointer();
  view_.count = document_.LineCount();
  WriteLineNumber();
}

Reading Tavix::ReadingOf() const {
  Reading reading{state_.from, macroRules_};
  reading.sauceHints = state_.sauceHints;
  return reading;
}

bool Tavix::LoadStep() {
  HidePointer();
  const Reading reading = ReadingOf();
  int code = 0;
  if (!state_.standardInput)
    code = document_.Load(con_.files, state_.openName, reading);
  else if (state_.standardInput->bytes.size == 0)
    code = 62;  // as an empty file
  else
    code = document_.Take(state_.standardInput->bytes, reading);
  if (code != 0) {
    ShowLoadFailure(LoadFailureText(code, document_), state_.direct);
    return false;
  }
  match_.reset();
  ShowDocument();
  return true;
}

void Tavix::ShowDocument() {
  con_.screen.SetBlink(!(state_.fileIce && document_.Ice()));

  // Named on the command line, in UTF-8; otherwise by its DOS names.
  std::string name;
  if (state_.direct) {
    name = TitleName(state_.fileSpec);
    if (files_.size() > 1) {
      // Which of the files named it is, kept in sight however long its name.
      const std::string place = " (" + std::to_string(fileIndex_ + 1) + "/" + std::to_string(files_.size()) + ")";
      const std::size_t room = 79 - TitleText().size();
      name = name.substr(0, room > place.size() ? room - place.size() : 0) + place;
    }
  } else {
    std::string drive(1, ' ');
    con_.drives.GetDrive(drive);
    std::string dir(64, ' ');
    int len = 0;
    con_.drives.GetDir(dir, len);
    name = drive.substr(0, 1) + ":\\" + dir.substr(0, static_cast<std::size_t>(len));
    if (len > 0) name += "\\";
    name += state_.fileSpec;
  }
  con_.screen.Locate(1, 1);
  DrawTitleBar(con_, name);
  // A large file's lines are counted while the view waits for keys, after its first page.
  layout_ = document_.Layout();
  view_.count = document_.Counted() ? document_.LineCount() : -1;

  state_.printColour = {7, 0};
  view_.first = 1;
  view_.last = document_.HasLine(23) ? 23 : document_.LineCount();
  view_.colour = {7, 0};
  view_.column = 0;
  if (document_.CanvasOf() != nullptr) {
    // Where it fits, the title says how the file is read, after the name.
    const std::string tag = DialectTag();
    if (TitleText().size() + name.size() + 1 + tag.size() <= 79)
      con_.screen.PrintAt(tag, 1, 80 - static_cast<int>(tag.size()), attrs::kBars, 0, 0);
    WriteColumn();
  }
  if (state_.baud != 0) return PlayBack();
  for (std::int64_t n = 1; n <= view_.last; ++n) {
    if (document_.CanvasOf() != nullptr) {
      DrawLine(n, static_cast<int>(n) + 1);
      continue;
    }
    RenderContext ctx = Render();
    RenderLine(ctx, document_.GetLine(n), static_cast<int>(n) + 1);
  }
  WriteLineNumber();
}

std::string Tavix::LoadFailureText(int code, const Document& failed) {
  if (code == 7 || code == 14) return "Not enough memory for file!";
  if (code == Document::kRefused) return failed.Problem();
  if (code == 62) return "File is empty!";
  return ErrorText(code);
}

void Tavix::ShowLoadFailure(const std::string& message, bool ends) {
  int titleRow = 1;
  if (ends) {
    text_.LineFeed();
    titleRow = con_.machine.GetCursor().row;
  }
  const int scrollsAtTitle = text_.Scrolls();
  const std::string name = state_.direct ? TitleName(state_.fileSpec) : state_.fileSpec;
  DrawTitleBar(con_, std::string_view(name).substr(0, 41), titleRow);

  int messageRow = 12;
  if (ends) {
    if (titleRow < 24) {
      messageRow = titleRow + 1;
    } else {
      text_.LineFeed();
      messageRow = 24;
    }
  }
  const int scrollsAtMessage = text_.Scrolls();
  con_.screen.PrintAt(message, messageRow, 10, attrs::kLoadError, 0, 0);
  con_.screen.Locate(messageRow, 80);
  state_.printColour = {7, 0};
  text_.LineFeed();
  con_.input.PlaySound(1);

  if (ends) {
    // What stays on the PC's screen: the title copy and the message, where the scrolling
    // has left them.
    const int keepFirst = titleRow - (text_.Scrolls() - scrollsAtTitle);
    const int keepLast = messageRow - (text_.Scrolls() - scrollsAtMessage);
    EndProgram({1, std::max(keepFirst, 1), std::max(keepLast, 1), ""});
  }
  con_.input.WaitTickChanges(72);
  con_.screen.Locate(12, 10);
  text_.Print(std::string(65, ' '));
}

}  // namespace tavix
