#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tavix {

// Appends the SGR sequence that takes the terminal from attribute `last` (none: unknown)
// to the PC attribute `next`; nothing when they are equal. Only what changed is sent,
// except that turning blink off or an unknown state starts from SGR 0.
void AppendSgr(std::string& out, std::optional<std::uint8_t> last, std::uint8_t next, bool truecolor);

// Whether the environment says the terminal takes 24-bit colour.
bool TerminalHasTruecolor();

}  // namespace tavix
