#pragma once

namespace tavix {

struct Console;
struct ProgramState;

// The H command: the Quick Help window over the view until Esc, then the screen as it was.
void QuickHelp(Console& con, ProgramState& state);

}  // namespace tavix
