// The view loop: the prompt, one key or click, one command, and the ways out.
#include "console/console.h"
#include "export/export_command.h"
#include "export/file_info_panel.h"
#include "export/xtoansi.h"
#include "machine/keyboard.h"
#include "viewer/quick_help.h"
#include "viewer/tavix.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

// Key codes of the commands: scan codes for the moving keys, ASCII for the letters.
constexpr int kUp = scan::kUp, kDown = scan::kDown, kPgUp = scan::kPgUp, kPgDn = scan::kPgDn, kHome = scan::kHome,
              kEnd = scan::kEnd;
constexpr int kEsc = 27;
constexpr int kOutsideMap = 77;

}  // namespace

ViewCommand MouseMapCommand(int col) {
  if (col >= 18 && col <= 19) return {ViewCommand::kExtended, kUp};
  if (col >= 20 && col <= 21) return {ViewCommand::kExtended, kDown};
  if (col >= 22 && col <= 23) return {ViewCommand::kExtended, kPgUp};
  if (col >= 24 && col <= 25) return {ViewCommand::kExtended, kPgDn};
  static constexpr char kLetters[] = "ACDHMTQ";
  if (col >= 26 && col <= 39) return {ViewCommand::kCharacter, kLetters[(col - 26) / 2]};
  if (col >= 40 && col <= 44) return {ViewCommand::kCharacter, 'X'};
  return {ViewCommand::kMissedClick, kOutsideMap};
}

void Tavix::Refuse(int keyCode) {
  HidePointer();
  if (keyCode == view_.lastRefused) return;
  con_.input.PlaySound(6);
  view_.lastRefused = keyCode;
}

bool Tavix::LineUp() {
  if (view_.first < 2) return false;
  --view_.first, --view_.last;
  WriteLineNumber();
  con_.screen.ScrollDown(2, 1, 24, 80, 1);
  DrawLine(view_.first, 2);
  return true;
}

bool Tavix::LineDown() {
  if (!document_.HasLine(view_.last + 1)) return false;
  ++view_.first, ++view_.last;
  WriteLineNumber();
  con_.screen.ScrollUp(2, 1, 24, 80, 1);
  DrawLine(view_.last, 24);
  return true;
}

bool Tavix::PageUp() {
  if (view_.first < 2) return false;
  if (view_.first < 24) {
    Top();
    return true;
  }
  view_.first -= 23, view_.last -= 23;
  WriteLineNumber();
  con_.screen.ScrollUp(2, 1, 24, 80, 0);
  DrawLines(view_.first, view_.first + 22, 2);
  return true;
}

bool Tavix::PageDown() {
  if (!document_.HasLine(view_.last + 1)) return false;
  if (!document_.HasLine(view_.last + 23)) {
    End();
    return true;
  }
  view_.first += 23, view_.last += 23;
  WriteLineNumber();
  con_.screen.ScrollUp(2, 1, 24, 80, 0);
  DrawLines(view_.first, view_.first + 22, 2);
  return true;
}

bool Tavix::Sideways(int step) {
  const Canvas* canvas = document_.CanvasOf();
  if (canvas == nullptr || canvas->Width() <= 80) return false;
  const int column = std::clamp(view_.column + step, 0, canvas->Width() - 80);
  if (column == view_.column) return false;
  view_.column = column;
  WriteColumn();
  DrawLines(view_.first, view_.last, 2);
  return true;
}

void Tavix::Top() {
  view_.first = 1;
  view_.last = document_.HasLine(23) ? 23 : document_.LineCount();
  WriteLineNumber();
  con_.screen.ScrollDown(2, 1, 24, 80, 0);
  DrawLines(1, view_.last, 2);
}

void Tavix::End() {
  if (!document_.Counted()) {
    // The last page is found from the end at once; its numbers follow once the count is done.
    std::vector<std::string> lines = document_.LastLines(23);
    con_.screen.ScrollUp(2, 1, 24, 80, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      state_.printColour = view_.colour;
      RenderContext ctx = Render();
      RenderLine(ctx, std::move(lines[i]), 2 + static_cast<int>(i));
    }
    con_.machine.Present();
    const unsigned layout = document_.Layout();
    view_.count = document_.LineCount();
    if (document_.Layout() == layout) {
      view_.last = view_.count;
      view_.first = view_.count < 23 ? 1 : view_.count - 22;
      view_.lastRefused = 0;
      WriteLineNumber();
      return;
    }
    layout_ = document_.Layout();  // drawn anew below, by the lines as they turned out to be
  }
  view_.count = document_.LineCount();
  view_.last = view_.count;
  view_.first = view_.count < 23 ? 1 : view_.count - 22;
  view_.lastRefused = 0;
  WriteLineNumber();
  con_.screen.ScrollUp(2, 1, 24, 80, 0);
  DrawLines(view_.first, view_.last, 2);
}

void Tavix::ToggleMono() {
  if (!state_.colourAdapter) return;
  state_.colourMode = !state_.colourMode;
  if (view_.first > 23) {
    // One page back and one forward again redraws the same page.
    view_.first -= 23, view_.last -= 23;
    PageDown();
  } else {
    Top();
  }
}

void Tavix::ChooseAnother() {
  HidePointer();
  text_.ClearScreen();
  DrawTitleBar(con_, "");
  DrawStatusBar(con_);
  state_.direct = false;
}

void Tavix::ExitRestoring() {
  HidePointer();
  RectBuffer saved(state_.dosScreen.bytes.begin(), state_.dosScreen.bytes.end());
  con_.screen.RestoreRect(saved, 1, 1, 25, 80, 0, 0);
  con_.screen.Locate(state_.startRow, 79);
  state_.printColour = {7, 0};
  EndProgram();
}

void Tavix::ExitWithoutRestoring() {
  HidePointer();
  con_.screen.Locate(25, 1);
  state_.printColour = {7, 0};
  text_.Print(std::string(80, ' '));
  EndProgram({0, 1, 24, ""});
}

ViewCommand Tavix::ReadCommand() {
  ShowCounting();
  con_.screen.Locate(25, 11);
  con_.screen.PrintHere("_", attrs::kCommandWaiting);
  const int mouse = state_.mousePresent ? -1 : 0;
  if (state_.mousePresent) {
    con_.input.MouseLimit(25, 18, 25, 40);
    con_.input.MouseSetPos(25, view_.mouseColumn < 18 ? 20 : view_.mouseColumn);
    ShowPointer();
  }
  // Notches turned while a command ran (a window open, a tone) are spent.
  int ascii = 0, scanCode = 0, left = 0, right = 0, wheel = 0;
  const auto readWheel = [&] {
    if (state_.mousePresent) con_.input.MouseWheel(wheel);
  };
  readWheel();
  wheel = 0;
  do {
    ShowPointer();
    if (!document_.Counted() && !con_.input.InputWaiting(mouse)) {
      readWheel();
      if (wheel == 0) CountLines();
      continue;
    }
    con_.input.PollInput(mouse, ascii, scanCode, left, right);
    readWheel();
  } while (ascii == 0 && scanCode == 0 && left == 0 && right == 0 && wheel == 0);

  // A press wins over a key read in the same poll, which is dropped; a key over the wheel.
  if (state_.mousePresent && (left || right)) {
    int row = 0, col = 0;
    con_.input.MousePos(row, col);
    view_.mouseColumn = col;
    return MouseMapCommand(col);
  }
  if (ascii == 0 && scanCode == 0) return {ViewCommand::kWheel, wheel};
  if (ascii == 0) return {ViewCommand::kExtended, scanCode};
  return {ViewCommand::kCharacter, ascii};
}

void Tavix::Wheel(int notches) {
  const bool down = notches > 0;
  const int lines = 3 * (down ? notches : -notches);
  int moved = 0;
  while (moved < lines && (down ? LineDown() : LineUp())) ++moved;
  if (moved == 0) Refuse(down ? kDown : kUp);
}

void Tavix::ColonCommand() {
  // As in less: :n and :p, the next and the previous file; Esc thinks better of it.
  int ascii = 0, scanCode = 0, left = 0, right = 0;
  con_.input.WaitInput(0, ascii, scanCode, left, right);
  if (ascii == kEsc) return;
  const int step = (ascii == 'n' || ascii == 'N') ? 1 : (ascii == 'p' || ascii == 'P') ? -1 : 0;
  if (step == 0 || !OtherFile(step)) Refuse(':');
}

void Tavix::Move(int keyCode) {
  bool moved = true;
  switch (keyCode) {
    case kUp: moved = LineUp(); break;
    case kDown: moved = LineDown(); break;
    case kPgUp: moved = PageUp(); break;
    case kPgDn: moved = PageDown(); break;
    case kHome: Top(); break;
    case kEnd: End(); break;
    case scan::kLeft: moved = Sideways(-8); break;
    case scan::kRight: moved = Sideways(8); break;
    default: moved = false; break;
  }
  if (!moved) Refuse(keyCode);
}

void Tavix::ViewLoop() {
  for (;;) {
    const ViewCommand cmd = ReadCommand();
    // A found text is marked until the next command.
    Unmark();
    int code = cmd.code;
    if (cmd.kind == ViewCommand::kWheel) {
      Wheel(code);
      continue;
    }
    if (cmd.kind == ViewCommand::kExtended && code == scan::kF1) {
      HidePointer();
      QuickHelp(con_, state_);
      continue;
    }
    if (cmd.kind == ViewCommand::kExtended) {
      Move(code);
      continue;
    }
    if (cmd.kind == ViewCommand::kMissedClick) {
      Refuse(code);
      continue;
    }
    if (code == kEsc || code == kInterruptKey) ExitRestoring();
    // A character, typed or clicked, shows in the command box while its command runs.
    const char upper = (code >= 'a' && code <= 'z') ? static_cast<char>(code - 32) : static_cast<char>(code);
    con_.screen.Locate(25, 11);
    con_.screen.PrintHere(std::string(1, upper), attrs::kCommandTyped);
    switch (upper) {
      case 'X': ExitRestoring();
      case 'Q': ExitWithoutRestoring();
      case 'M': ToggleMono(); break;
      case 'A':
      case 'T':
        HidePointer();
        ExportCommand(con_, state_, document_, upper == 'A' ? kExportAnsi : kExportAscii);
        break;
      case 'D': ChooseAnother(); return;
      case 'C':
        HidePointer();
        FileInfoCommand(con_, state_);
        break;
      case 'H':
      case '?':
        HidePointer();
        QuickHelp(con_, state_);
        break;
      case ']':
      case '[':
        if (!OtherFile(upper == ']' ? 1 : -1)) Refuse(code);
        break;
      case ':': ColonCommand(); break;
      case '/': Search(code); break;
      case 'N': Search(code); break;  // n or N: the box shows both as N
      default: Refuse(code); break;
    }
  }
}

}  // namespace tavix
