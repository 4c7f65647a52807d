#pragma once

namespace tavix {

// Whether the terminal on `fd`, as $TERM names it, erases in the current background colour
// (terminfo's bce). An unknown terminal does not: its blanks are then written out.
bool TerminalErasesInColour(int fd);

// Whether the environment says the terminal takes 24-bit colour.
bool TerminalHasTruecolor();

}  // namespace tavix
