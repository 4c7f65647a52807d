#pragma once

namespace tavix {

struct DialogState;

// Shows the dialog's help over it until a key or a button press, then puts the dialog back.
void DialogHelp(DialogState& state);

}  // namespace tavix
