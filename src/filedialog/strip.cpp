/*
 * Trims a string in place by storing back what Strip returns.
 */
#include "filedialog/strip.h"

#include "console/path_text.h"

namespace tavix {

void STRIP(std::string& text) { text = Strip(text); }

}  // namespace tavix
