/*
 * Checks JsonString against fixed pairs of bytes and JSON text, and by reading its output back
 * with JsonReader, which must return the input bytes. The random test also requires the text to
 * pass TerminalSafe.
 */
#include "batch/json_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/json_reader.h"
#include "support/terminal_safe.h"

namespace tavix {
namespace {

using batch::JsonString;

struct Written {
  std::string bytes, json;
};

const Written kCases[] = {
    {"plain", R"("plain")"},
    {"AC\\DC", R"("AC\\DC")"},
    {"say \"hi\"", R"("say \"hi\"")"},
    {"\x1b]0;X\a", R"("\u001b]0;X\u0007")"},
    {"tab\there\nDEL\x7f", R"("tab\u0009here\u000aDEL\u007f")"},
    {"\xc2\x9b"
     "31m",
     R"("\u009b31m")"},
    {"line\xe2\x80\xa8para\xe2\x80\xa9", R"("line\u2028para\u2029")"},
    {"caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80\""},
    {"\x9b", R"("\udc9b")"},
    {"\xff\xfe", R"("\udcff\udcfe")"},
    {"\xc0\xaf", R"("\udcc0\udcaf")"},
    {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},
    {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
    {"\xe2\x96"
     "a",
     R"("\udce2\udc96a")"},
};

TEST(JsonString, EscapesWhatJsonAndTerminalsNeedAndWritesBadBytesAsLowSurrogates) {
  for (const Written& c : kCases) {
    EXPECT_EQ(JsonString(c.bytes), c.json) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(testing::JsonReader::String(JsonString(c.bytes)), c.bytes) << c.json;
  }
}

// Any bytes at all: valid UTF-8 without a control character, read back to the same bytes.
TEST(JsonString, AnyBytesComeBackExactly) {
  std::mt19937 random(17);
  // Random single bytes seldom form a whole multi-byte sequence, so complete ones are mixed in,
  // along with the quote and the backslash.
  const std::string pieces[] = {"\\", "\"", "\xc2\x9b", "\xed\xa0\x80", "\xf0\x9f\x98\x80", "\xe2\x80\xa8", "a"};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      if (random() % 2)
        bytes += static_cast<char>(random());
      else
        bytes += pieces[random() % std::size(pieces)];
    }
    const std::string json = JsonString(bytes);
    ASSERT_TRUE(testing::TerminalSafe(json)) << ::testing::PrintToString(json);
    ASSERT_EQ(testing::JsonReader::String(json), bytes) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace tavix
