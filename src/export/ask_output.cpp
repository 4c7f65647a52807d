#include "export/ask_output.h"

#include <cctype>

#include "console/console.h"
#include "export/export_notice.h"
#include "widgets/window.h"

namespace tavix {
namespace {

constexpr int kRow = kPromptRow, kCol = kPromptCol, kWidth = kPromptWidth;
constexpr std::uint8_t kFieldAttr = kPromptFieldAttr;
constexpr int kEnter = 13;

}  // namespace

void PromptWindow(Console& con, std::string_view title) {
  WindowSettings box;
  box.top = 9, box.left = 9, box.bottom = 11, box.right = 72;
  box.style = 4, box.foreground = 11, box.background = 3;
  box.explode = -1, box.shadow = -2, box.titleColour = 10;
  box.title = std::string(title);
  box.page = 0, box.directWrite = -1;
  WINDOW(con, box);
}

void ASKOUTPUT(Console& con, std::string_view title, std::string& name, int& key) {
  key = 0;
  PromptWindow(con, title);
  for (;;) {
    con.editor.EditOptions({.fill = "\xB0"});
    std::string text(kWidth, ' ');
    int length = 0;
    con.screen.Locate(kRow, kCol);
    constexpr int kMayStayShort = 0;
    con.editor.EditLine(text, length, charclass::kPrintable, kMayStayShort, kFieldAttr, key);
    if (key != kEnter) return;
    if (length == 0) continue;
    std::string typed = text.substr(0, static_cast<std::size_t>(length));
    for (char& c : typed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string shown = typed;
    shown.resize(kWidth, ' ');
    con.screen.PrintAt(shown, kRow, kCol, kFieldAttr, 0, 0);
    if (con.files.FileExists(typed) == 0) {
      name = typed;
      return;
    }
    ExportNotice(con, "File Already Exists.", 42, "This program will not overwrite it!!", 34, 0);
  }
}

}  // namespace tavix
