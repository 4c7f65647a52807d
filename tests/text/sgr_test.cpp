#include "text/sgr.h"

#include <gtest/gtest.h>

namespace tavix {
namespace {

// Attribute bit 7 in each blink mode: the terminal's blink, nothing (the picture blinks by
// itself), or a bright background.
TEST(Sgr, BitSevenShowsAsEachBlinkModeSays) {
  constexpr auto kTerminal = BlinkMode::kTerminal, kSoft = BlinkMode::kSoft, kIce = BlinkMode::kIce;
  const struct {
    BlinkMode mode;
    std::optional<std::uint8_t> last;
    std::uint8_t next;
    bool truecolor;
    const char* bytes;
  } cases[] = {
      {kTerminal, std::nullopt, 0x9E, false, "\x1b[0;93;44;5m"},
      {kTerminal, 0x1E, 0x9E, false, "\x1b[5m"},
      {kTerminal, 0x9E, 0x1E, false, "\x1b[0;93;44m"},
      {kSoft, std::nullopt, 0x9E, false, "\x1b[0;93;44m"},
      {kSoft, 0x1E, 0x9E, false, ""},  // looks the same: nothing to send
      {kSoft, 0x9E, 0x1E, false, ""},
      {kIce, std::nullopt, 0x9E, false, "\x1b[0;93;104m"},
      {kIce, 0x1E, 0x9E, false, "\x1b[104m"},
      {kIce, 0x9E, 0x1E, false, "\x1b[44m"},  // no blink was on, so no reset
      {kIce, 0x9E, 0x9F, false, "\x1b[97m"},
      {kIce, std::nullopt, 0xF0, false, "\x1b[0;30;107m"},
      {kIce, std::nullopt, 0x9E, true, "\x1b[0;38;2;255;255;85;48;2;85;85;255m"},
      {kTerminal, std::nullopt, 0x9E, true, "\x1b[0;38;2;255;255;85;48;2;0;0;170;5m"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendSgr(out, c.last, c.next, c.truecolor, c.mode);
    EXPECT_EQ(out, c.bytes) << "mode " << static_cast<int>(c.mode) << " to " << std::hex << int(c.next);
  }
}

TEST(Sgr, BlinkModesByName) {
  EXPECT_EQ(BlinkModeNamed("terminal"), BlinkMode::kTerminal);
  EXPECT_EQ(BlinkModeNamed("soft"), BlinkMode::kSoft);
  EXPECT_EQ(BlinkModeNamed("ice"), BlinkMode::kIce);
  EXPECT_EQ(BlinkModeNamed("ICE"), std::nullopt);
  EXPECT_EQ(BlinkModeNamed(""), std::nullopt);
}

}  // namespace
}  // namespace tavix
