#include "batch/ascii_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavix {
namespace {

// The ASCII conversion of text that holds only what the block scan takes: whole codes go,
// everything else (CR LF line ends too) stays.
std::string Expected(std::string_view text) {
  auto digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "@X" && i + 3 < text.size() && digit(text[i + 2]) && digit(text[i + 3]))
      i += 4;
    else
      out += text[i++];
  }
  return out;
}

struct Taken {
  std::size_t upTo;  // how far into the input the scan went
  std::string out;
};

Taken Take(line_scan::AsciiBlocks take, const std::string& in) {
  std::vector<char> out(in.size() + 64, '?');
  char* at = out.data();
  const char* stop = take(in.data(), in.data() + in.size(), at);
  return {static_cast<std::size_t>(stop - in.data()), std::string(out.data(), at)};
}

std::string RandomText(std::mt19937& random, const std::vector<std::string>& tokens, std::size_t size) {
  std::string text;
  while (text.size() < size) text += tokens[random() % tokens.size()];
  return text;
}

// Codes and line ends at every place in a block, across block ends too: the scan takes all
// but the last bytes, never stops inside a code, and writes what converting the same bytes
// writes.
TEST(AsciiBlocks, TakesCodesAndLineEndsAtEveryPlace) {
  const line_scan::AsciiBlocks take = line_scan::AsciiBlocksKernel();
  if (take == nullptr) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 random(3);
  const std::vector<std::string> tokens = {"@X1F", "@X8F", "@X0E", "@XF0", "a",  "bc",       "@@X12",
                                           "X",    "1F",   "@x1f", "\r\n", "@U", "\xff\xb0", "           "};
  for (int round = 0; round < 3000; ++round) {
    const std::string in = RandomText(random, tokens, 35 + random() % 300);
    const Taken t = Take(take, in);
    ASSERT_GT(t.upTo + 35 + 3, in.size()) << ::testing::PrintToString(in);
    ASSERT_LE(t.upTo, in.size());
    ASSERT_EQ(t.out, Expected(std::string_view(in).substr(0, t.upTo))) << ::testing::PrintToString(in);
    // Where it stopped, nothing of a code or line end is left behind.
    ASSERT_EQ(Expected(in), t.out + Expected(std::string_view(in).substr(t.upTo))) << ::testing::PrintToString(in);
  }
}

// Each byte the scan must not take itself stops it before the block it is in, with all before
// that block taken.
TEST(AsciiBlocks, StopsBeforeWhatItDoesNotTake) {
  const line_scan::AsciiBlocks take = line_scan::AsciiBlocksKernel();
  if (take == nullptr) GTEST_SKIP() << "this processor has no AVX2";
  const std::string hard[] = {
      std::string(1, '\0'),  "\x1a", "@X", "@XG1", "@X1g", "@X1\r", "@X\r", "\r\r", "\rz", "\r@", "\r\x1a",
      std::string("\r\0", 2)};
  std::mt19937 random(5);
  for (const std::string& h : hard) {
    for (std::size_t at = 0; at < 100; ++at) {
      std::string in = RandomText(random, {"ab", "@X1F", "\r\n", "c"}, at);
      const std::size_t hardAt = in.size();
      in += h + std::string(80, 'y');
      const Taken t = Take(take, in);
      ASSERT_LE(t.upTo, hardAt) << ::testing::PrintToString(in);
      ASSERT_GT(t.upTo + 32 + 3, hardAt) << ::testing::PrintToString(in);
      ASSERT_EQ(t.out, Expected(std::string_view(in).substr(0, t.upTo))) << ::testing::PrintToString(in);
    }
  }
}

}  // namespace
}  // namespace tavix
