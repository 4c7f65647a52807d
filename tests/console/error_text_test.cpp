/*
 * Checks ErrorText from two sides: chosen codes against their exact wording, and a sweep over a
 * wide range for which codes have a message of their own.
 */
#include "console/error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace tavix {
namespace {

struct Case {
  int code;
  const char* text;
};

TEST(ErrorTextTest, KnownCodesAndFallbacks) {
  const Case cases[] = {
      {7, "Out of memory"},       {14, "Out of string space"},
      {53, "File not found"},     {57, "Device I/O error"},
      {62, "Input past end"},     {64, "Bad filename"},
      {75, "Access denied"},      {84, "Current directory renamed"},
      {87, "Read-only conflict"}, {100, "Insufficient number of elements"},
      {0, "Undefined error"},     {1, "Undefined error"},
      {127, "Undefined error"},   {128, "Undefined error"},
      {200, "Undefined error"},   {100 + 256, "Undefined error"},  // no wrap-around to 100
      {-1, "Undefined error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorText(c.code), c.text) << "code " << c.code;
  }
}

TEST(ErrorTextTest, OnlyTheTableCodesHaveMessages) {
  // A code given a message in ErrorText has to be added here too, and the size raised. A size
  // larger than the list would fill up with zeros and make 0 count as defined.
  constexpr std::array<int, 32> kDefined{7,  14, 25, 27, 52, 53, 57, 58, 61, 62, 64, 67, 68, 70, 71, 72,
                                         73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 100};
  // The range goes below 0 and above 255, so a code cut to one byte would show: 263 would come out
  // as 7.
  for (int code = -300; code <= 600; ++code) {
    const bool defined = std::find(kDefined.begin(), kDefined.end(), code) != kDefined.end();
    EXPECT_EQ(ErrorText(code) != "Undefined error", defined) << "code " << code;
  }
}

}  // namespace
}  // namespace tavix
