#pragma once
#include <cstdint>
#include <string>

namespace tavix {

struct Console;

// The modal file-selection dialog. `fileSpec` starts the File Name box and receives the
// chosen name (relative to the drive and directory current on return, or with its own path),
// or empty when the user cancelled. `lastScanSpec` receives the file specification at every scan.
void FILEDIALOG(Console& con, int mouseFlag, std::string& fileSpec, std::uint8_t normalAttr, std::uint8_t hotAttr,
                std::uint8_t& fieldAttr, int frameStyle, int shadow, int page, int fast, int colourFlag,
                std::string& lastScanSpec, bool& pointerShown);

}  // namespace tavix
