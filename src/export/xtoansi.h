#pragma once
#include <string>
#include <string_view>

namespace tavix {

// Export modes: ANSI turns colour codes into SGR sequences; any other value drops them.
inline constexpr int kExportAnsi = -1;
inline constexpr int kExportAscii = 0;

// Converts the "@X" colour codes of one line in place.
void XTOANSI(std::string& line, int mode);

// The same conversion appended to `out`, so that many lines can share one buffer.
void AppendConverted(std::string& out, std::string_view line, int mode);

}  // namespace tavix
