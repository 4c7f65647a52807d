#include "viewer/title_status_bars.h"

#include "console/console.h"
#include "viewer/program_state.h"

namespace tavix {
namespace {
constexpr char kCredit[] = "(c) Tavix developers";
static_assert(sizeof(kCredit) - 1 == 20);
}  // namespace

std::string TitleText() {
  std::string t = "Tavix 1.2 ";
  t += '\xE1';
  t += "2 \xFE ";
  t += kCredit;
  t += " \xFE ";
  return t;
}

void DrawTitleBar(Console& con, std::string_view name, int row) {
  std::string line = TitleText();
  line += name;
  line.resize(79, ' ');
  con.screen.Locate(row, 1);
  con.screen.PrintHere(std::string(80, ' '), attrs::kBars);
  con.screen.PrintHere(line, attrs::kBars);
}

void DrawStatusBar(Console& con) {
  std::string status = "Command: [ ]    (";
  status += "\x18/\x19/\x1E/\x1F";
  status += "/A/C/D/H/M/T/Q/X|Esc)";
  status.resize(80, ' ');
  con.screen.Locate(25, 1);
  con.screen.PrintHere(std::string(80, ' '), attrs::kBars);
  con.screen.PrintHere(status, attrs::kBars);
  con.screen.Locate(25, 60);
  con.screen.PrintHere("Line       of       ", attrs::kBars);
}

std::string NumberField(long n) {
  std::string digits = std::to_string(n);
  if (digits.size() > 5) digits = digits.substr(digits.size() - 5);
  return std::string(5 - digits.size(), ' ') + digits;
}

}  // namespace tavix
