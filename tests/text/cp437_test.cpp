#include "text/cp437.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tavix {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    int code;
    const char* utf8;
  };
  const Case cases[] = {
      {0, " "},   {1, "☺"},   {2, "☻"},   {9, "○"},   {10, "◙"},       {13, "♪"},  {27, "←"},  {31, "▼"},
      {32, " "},  {65, "A"},  {126, "~"}, {127, "⌂"}, {128, "Ç"},      {155, "¢"}, {158, "₧"}, {169, "⌐"},
      {176, "░"}, {179, "│"}, {196, "─"}, {201, "╔"}, {219, "█"},      {224, "α"}, {225, "ß"}, {227, "π"},
      {230, "µ"}, {249, "∙"}, {250, "·"}, {254, "■"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(static_cast<std::uint8_t>(c.code)), c.utf8) << c.code;
}

// A strict UTF-8 decoder of exactly one code point; returns -1 when not valid.
long DecodeOne(std::string_view s) {
  if (s.empty()) return -1;
  const auto b = static_cast<unsigned char>(s[0]);
  const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
  if (len == 0 || s.size() != len) return -1;
  long cp = len == 1 ? b : len == 2 ? (b & 0x1F) : (b & 0x0F);
  for (std::size_t i = 1; i < len; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800)) return -1;
  return cp;
}

TEST(Cp437, AllCodesAreDistinctPrintableUtf8AndRoundTrip) {
  std::set<std::string> seen;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const std::string glyph(Cp437ToUtf8(c));
    const long cp = DecodeOne(glyph);
    ASSERT_GE(cp, 0x20) << code;  // never a control character
    EXPECT_NE(cp, 0x7F) << code;
    EXPECT_EQ(static_cast<char32_t>(cp), Cp437ToUnicode(c)) << code;
    if (code != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << "duplicate glyph for " << code;
      EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(c)), c) << code;
    }
  }
}

TEST(Cp437, ReverseLacksWhatTheCodePageLacks) {
  EXPECT_EQ(Cp437FromUnicode(U'é'), 130);
  EXPECT_EQ(Cp437FromUnicode(U' '), 32);
  EXPECT_EQ(Cp437FromUnicode(U'€'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'é' + 0x10000), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(0x1F600), std::nullopt);
}

// Exactly the capitals the code page has with their small letters are folded.
TEST(Cp437, SmallLettersOfTheCapitalsThatHaveThem) {
  std::map<int, int> folded;
  for (int c = 0; c < 256; ++c)
    if (Cp437Small(static_cast<std::uint8_t>(c)) != c) folded[c] = Cp437Small(static_cast<std::uint8_t>(c));
  std::map<int, int> expected = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91},
                                 {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}, {0xE4, 0xE5}, {0xE8, 0xED}};
  for (int c = 'A'; c <= 'Z'; ++c) expected[c] = c + 32;
  EXPECT_EQ(folded, expected);
}

}  // namespace
}  // namespace tavix
