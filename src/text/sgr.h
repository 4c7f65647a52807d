#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavix {

// What attribute bit 7 shows as. kTerminal: the terminal's own blink (SGR 5), which many
// terminals ignore. kSoft: the picture blinks by itself, its cells shown and hidden in turn
// (as a VGA board does); no SGR 5 is sent. kIce: a bright background, as art drawn for iCE
// colours expects.
enum class BlinkMode { kTerminal, kSoft, kIce };

// "terminal", "soft" or "ice"; none for anything else.
std::optional<BlinkMode> BlinkModeNamed(std::string_view name);

// Appends the SGR sequence that takes the terminal from attribute `last` (none: unknown)
// to the PC attribute `next`; nothing when they look the same. Only what changed is sent,
// except that turning blink off or an unknown state starts from SGR 0.
void AppendSgr(std::string& out, std::optional<std::uint8_t> last, std::uint8_t next, bool truecolor,
               BlinkMode blink = BlinkMode::kTerminal);

// The VGA board's colour `colour` (0 to 15) as 0xRRGGBB.
std::uint32_t VgaColour(int colour);

}  // namespace tavix
