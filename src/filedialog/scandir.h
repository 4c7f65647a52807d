#pragma once

namespace tavix {

struct Console;
struct DialogState;

// Rereads the current drive and directory into the dialog: path line, both boxes and their
// records, then shows the dialog image.
void SCANDIR(DialogState& state);

// The "Parsing disk directories" notice, straight on the screen.
void SCANNOTICE(Console& con);

}  // namespace tavix
