#pragma once
#include <cstdint>
#include <string>

namespace tavix {

struct Console;

// The Files box as a list: searches `fileSpec` with `searchAttr`, shows the matches
// three columns of ten and lets the user pick one. Result codes: 0 nothing matched (the
// file specification is then empty), 1 chosen, 2 Esc or right button, 3 Shift+TAB, 4 TAB, 5 to 9 a
// click on the name box, the Dirs/Drives box, OK, CANCEL, HELP. Otherwise the file specification
// holds the highlighted name. At most 1000 matches are kept: the first found.
void FILELIST(Console& con, std::string& fileSpec, int searchAttr, int& result, int mouse, int page, int fast,
              std::uint8_t& fieldAttr, int colourFlag, bool& pointerShown);

}  // namespace tavix
