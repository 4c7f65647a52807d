// Search: / asks for a text, n and N go on, the text found is marked at the top of the page.
#include "viewer/view_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "machine/keyboard.h"
#include "support/viewer_fixture.h"

namespace tavix {
namespace {

class SearchTest : public testing::ViewerFixture {
 protected:
  // Lines "L1" to "Ln", with the lines given in their places.
  void Doc(int n, const std::map<int, std::string>& lines) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += (lines.count(i) ? lines.at(i) : "L" + std::to_string(i)) + "\r\n";
    dir.Write("DOC", text);
  }
  ScriptedBackend& Find(const std::string& text) { return backend.Char('/').Type(text).Char(13); }
  // The lines shown and the cells marked: "F-L r:c1-c2", the marked cells told by their
  // attribute, none in a document of 07h text.
  std::string Seen(std::uint8_t marked = 0x70) const {
    std::string s = std::to_string(program.View().first) + "-" + std::to_string(program.View().last);
    for (int r = 2; r <= 24; ++r) {
      int from = 0, to = 0;
      for (int c = 1; c <= 80; ++c) {
        if (Attr(r, c) != marked) continue;
        if (from == 0) from = c;
        to = c;
      }
      if (from != 0) s += " " + std::to_string(r) + ":" + std::to_string(from) + "-" + std::to_string(to);
    }
    return s;
  }
  int Refusals() const {
    int n = 0;
    for (const auto& s : backend.Sounds()) n += s.hz == std::vector<int>{659, 523, 659, 523};
    return n;
  }
  std::vector<std::string> seen;
  std::function<void(Machine&)> see = [this](Machine&) { seen.push_back(Seen()); };
};

TEST_F(SearchTest, FindsFromThePageOnAndGoesOnWithNAndN) {
  Doc(60, {{10, "NEEDLE in caps"}, {40, "The needle is here, and another needle"}});
  Find("needle").Then(see);
  backend.Char('n').Then(see);
  backend.Char('n').Then(see);  // the same line further on: the page stays
  backend.Char('n').Then(see);  // no more: refused, the mark gone
  backend.Char('N').Then(see);
  backend.Char('N').Then(see);
  backend.Char('N').Then(see);  // refused
  Run("DOC");
  EXPECT_EQ(seen, (std::vector<std::string>{"10-32 2:1-6", "38-60 4:5-10", "38-60 4:33-38", "38-60", "38-60 4:5-10",
                                            "10-32 2:1-6", "10-32"}));
  EXPECT_EQ(Refusals(), 2);
}

TEST_F(SearchTest, TheMarkGoesWithTheNextKeyAndTheCellsAreAsDrawn) {
  Doc(30, {{5, "@X1FHel@X4Elo there"}});
  backend.Char('/').Type("hello").Char(13).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 11), "Hello there");
    // Each cell's colours swapped: 1Fh as 71h, 4Eh as 64h.
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(Attr(2, c), 0x71) << c;
    for (int c = 4; c <= 5; ++c) EXPECT_EQ(Attr(2, c), 0x64) << c;
    EXPECT_EQ(Attr(2, 6), 0x4E);
  });
  backend.Char('z').Then([&](Machine&) {
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(Attr(2, c), 0x1F) << c;
    for (int c = 4; c <= 5; ++c) EXPECT_EQ(Attr(2, c), 0x4E) << c;
  });
  Run("DOC");
}

// What the view shows is searched: codes and macros as drawn, no column past 79. A new text
// not found sounds each time.
TEST_F(SearchTest, TheTextIsTheTextTheViewShows) {
  Doc(30, {{3, "@X07Hel@X07lo"}, {4, "Date @SYSDATE@"}, {5, std::string(79, '.') + "TAIL"}});
  for (const char* text : {"hello", "@X", "01-05-91", "SYSDATE", "TAIL"}) Find(text).Then(see);
  Run("DOC");
  EXPECT_EQ(seen, (std::vector<std::string>{"3-25 2:1-5", "3-25", "4-26 2:6-13", "4-26", "4-26"}));
  EXPECT_EQ(Refusals(), 3);
}

TEST_F(SearchTest, CaseCountsOnceTheTextHasACapital) {
  Doc(10, {{1, "apple"},
           {2, "Apple"},
           {3, "APPLE"},
           {4,
            "\x80"
            "a"},
           {5,
            "\x87"
            "a"}});
  const auto rows = [&](const std::string& text, int presses) {
    Find(text).Then(see);
    for (int i = 0; i < presses; ++i) backend.Char('n').Then(see);
  };
  rows("apple", 3);  // all three, then refused
  rows("Apple", 1);  // only itself
  rows("\x87", 2);   // ç finds Ç too
  rows("\x80", 1);   // Ç only itself
  Run("DOC");
  EXPECT_EQ(seen, (std::vector<std::string>{"1-10 2:1-5", "1-10 3:1-5", "1-10 4:1-5", "1-10", "1-10 3:1-5", "1-10",
                                            "1-10 5:1-1", "1-10 6:1-1", "1-10", "1-10 5:1-1", "1-10"}));
  EXPECT_EQ(Refusals(), 1);  // n refused again and again sounds once, as any key
}

TEST_F(SearchTest, AnEmptyTextSearchesAgainAndEscSaysNothing) {
  Doc(60, {});
  backend.Char('n').Then(see);  // nothing looked for yet: refused
  Find("L5").Then(see);
  backend.Char('/').Char(13).Then(see);  // as n: L50, on the last page
  backend.Char('/').Type("L6").Key(KeyForChar(27)).Then(see);
  backend.Char('n').Then(see);  // still L5: L51
  Run("DOC");
  EXPECT_EQ(seen, (std::vector<std::string>{"1-23", "5-27 2:1-2", "38-60 14:1-2", "38-60", "38-60 15:1-2"}));
  EXPECT_EQ(Refusals(), 1);
}

TEST_F(SearchTest, TheWindowAsksForTheTextAndGivesTheScreenBack) {
  Doc(30, {});
  VideoPage before;
  backend.Then([&](Machine& m) { before = m.Video(); });
  backend.Char('/').Type("ab c\xE1").Then([&](Machine&) {
    EXPECT_NE(Row(8).find("[ Search for ]"), std::string::npos) << Row(8);
    EXPECT_EQ(Row(10, 11, 16), "ab c\xE1\xB0");  // a space and ß taken as typed
    EXPECT_EQ(Attr(10, 11), 0x31);
  });
  backend.Key(KeyForChar(27)).Then([&](Machine& m) {
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(testing::RowText(m.Video(), r), testing::RowText(before, r)) << r;
  });
  Run("DOC");
  EXPECT_EQ(Refusals(), 0);
}

TEST_F(SearchTest, AWideCanvasTurnsSidewaysToTheText) {
  std::string bin;
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 160; ++col)
      bin += std::string{row == 4 && col >= 100 && col < 103 ? "FAR"[col - 100] : '.', '\x07'};
  dir.Write("WIDE.BIN", bin);
  program.State().from = Dialect::kBin;
  Find("far").Then([&](Machine&) {
    EXPECT_EQ(Row(25, 46, 55), "    Col 63");  // the text in the middle of the page
    EXPECT_EQ(Seen(), "5-27 2:39-41");
    EXPECT_EQ(Row(2, 39, 41), "FAR");
  });
  Run("WIDE.BIN");
}

TEST(SearchText, FindsForwardAndBackwardAndMarks) {
  const SearchText lower = MakeSearchText("ab"), upper = MakeSearchText("Ab");
  EXPECT_FALSE(lower.exactCase);
  EXPECT_TRUE(upper.exactCase);
  EXPECT_EQ(FindAfter("xAbab", lower, 0), 1u);
  EXPECT_EQ(FindAfter("xAbab", lower, 2), 3u);
  EXPECT_EQ(FindAfter("xAbab", upper, 2), std::string::npos);
  EXPECT_EQ(FindAfter("ab", lower, 3), std::string::npos);
  EXPECT_EQ(FindBefore("abxAb", lower, std::string::npos), 3u);
  EXPECT_EQ(FindBefore("abxAb", lower, 3), 0u);
  EXPECT_EQ(FindBefore("abxAb", lower, 0), std::string::npos);
  EXPECT_EQ(FindAfter("abc", MakeSearchText(""), 0), std::string::npos);
  EXPECT_EQ(MarkedAttr(0x07), 0x70);
  EXPECT_EQ(MarkedAttr(0x9F), 0x71);  // no blink, no bright
  EXPECT_EQ(MarkedAttr(0x11), 0x70);  // blue on blue would hide it
  EXPECT_EQ(MarkedAttr(0x00), 0x70);
}

}  // namespace
}  // namespace tavix
