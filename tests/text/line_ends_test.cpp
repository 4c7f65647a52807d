#include "text/line_ends.h"

#include <gtest/gtest.h>

namespace tavix {
namespace {

// LfLinesOf stops at the first CR LF; the count of every end says the same of the whole text.
TEST(LineEnds, LfLinesOfAWholeTextAsTheCountSaysIt) {
  struct Case {
    std::string_view text;
    bool lf;
  } const cases[] = {
      {"", false},        {"no end", false},   {"a\n", true},           {"\na\nb", true},
      {"a\r\n", false},   {"a\nb\r\n", false}, {"\r\na\n", false},      {"a\rb\r", false},
      {"a\r\rb\n", true}, {"a\n\r", true},     {"a\n\rb\n\r\n", false}, {"\n", true},
  };
  for (const Case& c : cases) {
    LineEndCount ends;
    ends.Feed(c.text);
    ends.Finish();
    EXPECT_EQ(LfLinesOf(c.text), c.lf) << ::testing::PrintToString(std::string(c.text));
    EXPECT_EQ(ends.LfLines(), c.lf) << ::testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace tavix
