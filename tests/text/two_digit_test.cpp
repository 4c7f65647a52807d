#include "text/two_digit.h"

#include <gtest/gtest.h>

#include <climits>

namespace tavix {
namespace {

TEST(TwoDigitTest, KeepsTheLastTwoCharacters) {
  struct Case {
    int n;
    const char* expected;
  } const cases[] = {
      {0, "00"},    {5, "05"},    {9, "09"},       {10, "10"}, {12, "12"},  {59, "59"},      {100, "00"},
      {1990, "90"}, {2007, "07"}, {INT_MAX, "47"}, {-5, "-5"}, {-12, "12"}, {INT_MIN, "48"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TwoDigitField(c.n), c.expected) << c.n;
  }
}

}  // namespace
}  // namespace tavix
