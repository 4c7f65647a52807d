/*
 * Copies the dialog's picture to and from the screen, passing the state's own page, pointer flag
 * and image to shared helpers.
 */
#include "filedialog/dialog_state.h"

#include "console/console.h"
#include "filedialog/pointer_discipline.h"

namespace tavix {

void DialogState::ToScreen() { CopyImageToScreen(con, image, mouse, pointerShown, page, fast); }

void DialogState::FromScreen() { CopyScreenToImage(con, image, mouse, pointerShown, page, fast); }

Pointer DialogState::MousePointer() { return Pointer(con.input, mouse != 0, pointerShown); }

}  // namespace tavix
