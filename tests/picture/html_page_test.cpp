/*
 * Checks the HTML page made from rows of text cells, first as a string and then as a browser shows
 * it. PageOf feeds rows to an HtmlPage and gathers what it writes, RowOf makes the rows and PreOf
 * cuts out the part that holds the text. The string tests look at escaping, line ends, outside
 * references, class names and a failing output; the browser test compares glyphs and colours cell
 * by cell for each blink mode.
 */
#include "picture/html_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "picture/cell_fixtures.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::SeenRows;
using testing::TempDir;

// The page hands its output to the callback in pieces, and returning true tells it to go on. The
// string is complete only after Finish.
std::string PageOf(const std::vector<CellRow>& rows, BlinkMode blink, std::string_view title = "page") {
  std::string out;
  HtmlPage page(title, blink, [&](std::string_view bytes) {
    out += bytes;
    return true;
  });
  for (const CellRow& row : rows) EXPECT_TRUE(page.Row(row));
  EXPECT_TRUE(page.Finish());
  return out;
}

// A cell is two bytes, the character and then its attribute: "ab" becomes 'a', 0x07, 'b', 0x07
// with covered 2. The text must fit in the row, as nothing here checks its length.
CellRow RowOf(std::string_view text, std::uint8_t attr = 0x07) {
  CellRow row;
  for (std::size_t i = 0; i < text.size(); ++i) {
    row.bytes[i * 2] = static_cast<std::uint8_t>(text[i]);
    row.bytes[i * 2 + 1] = attr;
  }
  row.covered = static_cast<int>(text.size());
  return row;
}

// The 5 is the length of "<pre>". Both tags must be in the page. The first "</pre>" ends the cut,
// so cell text that got through unescaped would shorten the result and fail the comparison.
std::string PreOf(const std::string& page) {
  const std::size_t from = page.find("<pre>"), to = page.find("</pre>");
  return page.substr(from + 5, to - from - 5);
}

TEST(HtmlPage, EscapesTheTextAndTheTitle) {
  const std::string page =
      PageOf({RowOf("a<b>&c\"d'"), RowOf("</pre><script>", 0x1F)}, BlinkMode::kTerminal, "<x & \"y\">");
  // Quotes stay as they are in the text but become &quot; in the title. Attribute 0x1F is
  // foreground 15 on background 1, hence the span; the 0x07 row has the page's own colours and
  // gets none.
  EXPECT_EQ(PreOf(page), "\na&lt;b&gt;&amp;c\"d'\n<span class=\"f15 b1\">&lt;/pre&gt;&lt;script&gt;</span>\n");
  EXPECT_NE(page.find("<title>&lt;x &amp; &quot;y&quot;&gt;</title>"), std::string::npos);
}

// A parser drops the newline straight after <pre>: the page gives it one of its own, so an
// empty first line stays.
TEST(HtmlPage, KeepsEmptyLinesFirstAndLast) {
  // The first newline is the page's own, then each row adds its text and one newline: "\n", "\n",
  // "x\n", "\n".
  EXPECT_EQ(PreOf(PageOf({RowOf(""), RowOf("x"), RowOf("")}, BlinkMode::kTerminal)), "\n\nx\n\n");
  EXPECT_EQ(PreOf(PageOf({}, BlinkMode::kTerminal)), "\n");
}

// Standalone: nothing that runs, nothing fetched, whatever the cells hold.
TEST(HtmlPage, NeedsNothingElse) {
  for (BlinkMode blink : {BlinkMode::kTerminal, BlinkMode::kSoft, BlinkMode::kIce}) {
    const std::string page = PageOf(testing::EveryCodeAndAttribute(), blink);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    for (const char* outside : {"<script", "<link", "<img", "url(", "@import", "src=", "href=", "http", "javascript"})
      EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    // Compares two truths: the animation must be missing with ice, where the top attribute bit
    // means a bright background, and present in the other two modes.
    EXPECT_EQ(page.find("animation") == std::string::npos, blink == BlinkMode::kIce);
  }
}

struct ClassCase {
  const char* name;
  std::uint8_t attr;
  BlinkMode blink;
  const char* classes;
};

class HtmlClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(HtmlClasses, NameTheColoursThatDifferFromThePage) {
  EXPECT_EQ(HtmlPage::ClassesOf(GetParam().attr, GetParam().blink), GetParam().classes);
}

// The low four bits give f, bits 4 to 6 give b, and the top bit gives k or, with ice, adds 8 to b.
// So 0x8E is "f14 k" when blinking and "f14 b8" with ice. Foreground 7 and background 0 are the
// page's own and go unnamed, which is why 0x00 is only "f0".
INSTANTIATE_TEST_SUITE_P(Table, HtmlClasses,
                         ::testing::Values(ClassCase{"ThePagesOwn", 0x07, BlinkMode::kTerminal, ""},
                                           ClassCase{"BrightWhiteOnBlue", 0x1F, BlinkMode::kTerminal, "f15 b1"},
                                           ClassCase{"BlackOnGrey", 0x70, BlinkMode::kTerminal, "f0 b7"},
                                           ClassCase{"BlinkingGrey", 0x87, BlinkMode::kTerminal, "k"},
                                           ClassCase{"SoftBlink", 0x8E, BlinkMode::kSoft, "f14 k"},
                                           ClassCase{"IceBackground", 0x8E, BlinkMode::kIce, "f14 b8"},
                                           ClassCase{"IceWhiteOnWhite", 0xFF, BlinkMode::kIce, "f15 b15"},
                                           ClassCase{"BlackOnBlack", 0x00, BlinkMode::kTerminal, "f0"}),
                         testing::CaseName());

TEST(HtmlPage, StopsWritingOnceItsOutputFails) {
  int calls = 0;
  HtmlPage page("t", BlinkMode::kTerminal, [&](std::string_view) { return ++calls == 1; });  // the head goes
  const CellRow row = testing::EveryCodeAndAttribute().front();
  bool ok = true;
  // Many rows are allowed for, since a page may gather several before it writes; the loop ends at
  // the first refusal.
  for (int i = 0; i < 10'000 && ok; ++i) ok = page.Row(row);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(page.Finish());
  // One call that succeeded and one that failed: Finish did not try the output again.
  EXPECT_EQ(calls, 2);
}

class HtmlInBrowser : public ::testing::TestWithParam<BlinkMode> {};

// Read back in a real browser: every code as its glyph, every attribute in its exact VGA
// colours, blinking as --blink says, each glyph in its column and row.
TEST_P(HtmlInBrowser, ShowsEveryCellInItsGlyphAndColours) {
  if (const std::string missing = testing::BrowserMissing(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  const std::vector<CellRow> rows = testing::EveryCodeAndAttribute();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the browser opens it.
  std::ofstream("page.html", std::ios::binary) << PageOf(rows, GetParam());
  std::string layout, why;
  const std::optional<SeenRows> seen = testing::ReadPageInBrowser("page.html", dir.Path(), layout, why);
  ASSERT_TRUE(seen) << why;
  EXPECT_EQ(layout, "");
  // These size checks are ASSERTs because the loops index seen by the rows' own sizes. The last
  // row covers 17 columns, so 17 cells must be seen there.
  ASSERT_EQ(seen->size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ((*seen)[r].size(), static_cast<std::size_t>(rows[r].covered)) << "row " << r;
    for (int col = 1; col <= rows[r].covered; ++col) {
      // The wanted cell is worked out from the attribute, not from the page's classes. Row 0,
      // column 3 holds attribute 2 * 97 = 194, or 0xC2: foreground 2 on background 4 and blinking,
      // or with ice on background 12 and steady.
      const testing::SeenCell want =
          testing::SeenAs(rows[r].Char(col), rows[r].Attr(col), GetParam() == BlinkMode::kIce);
      EXPECT_EQ((*seen)[r][static_cast<std::size_t>(col - 1)], want)
          << "row " << r << " column " << col << ": "
          << testing::Describe((*seen)[r][static_cast<std::size_t>(col - 1)]) << ", not " << testing::Describe(want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blink, HtmlInBrowser, ::testing::Values(BlinkMode::kTerminal, BlinkMode::kSoft, BlinkMode::kIce),
    [](const auto& info) {
      return std::string(info.param == BlinkMode::kIce ? "Ice" : info.param == BlinkMode::kSoft ? "Soft" : "Terminal");
    });

}  // namespace
}  // namespace tavix
