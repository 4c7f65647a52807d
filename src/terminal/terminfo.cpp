#include "terminal/terminfo.h"

// term.h defines macros for every capability name; it is kept to this file.
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace tavix {

bool TerminalErasesInColour(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return false;
  char name[] = "bce";
  const bool bce = tigetflag(name) > 0;
  del_curterm(cur_term);
  cur_term = nullptr;
  return bce;
}

bool TerminalHasTruecolor() {
  const char* v = std::getenv("COLORTERM");
  return v && (std::strcmp(v, "truecolor") == 0 || std::strcmp(v, "24bit") == 0);
}

}  // namespace tavix
