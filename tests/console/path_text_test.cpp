/*
 * Checks the text helpers that take a path apart, trim blanks from the ends of a text and find the
 * n-th field between delimiters. The tests run tables of inputs and compare the returned texts,
 * lengths and positions. Outputs are preset to values that no case expects, so one that is left
 * unwritten shows up.
 */
#include "console/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavix {
namespace {

TEST(PathTextTest, SplitPath) {
  struct Case {
    std::string path;
    std::string drive;
    std::string dir;
    std::string name;
  } const cases[] = {
      {"C:\\DIR\\FILE.TXT", "C", "\\DIR", "FILE.TXT"},
      {"C:\\FILE.TXT", "C", "\\", "FILE.TXT"},
      {"C:FILE.TXT", "C", "", "FILE.TXT"},
      {"DIR\\FILE", "", "DIR", "FILE"},
      {"\\FILE", "", "\\", "FILE"},
      {"C:\\DIR\\", "C", "\\DIR", ""},
      {"FILE.TXT", "", "", "FILE.TXT"},
      {"c:\\TOOLS\\BBS\\*.BBS", "c", "\\TOOLS\\BBS", "*.BBS"},
      {"A:", "A", "", ""},
      {"D:\\", "D", "\\", ""},
      {"\\", "", "\\", ""},
      {":NAME", "", "", "NAME"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    // Stale contents must not survive into the parts.
    std::string drive = "?", dir = "??", name = "???";
    int driveFlag = -7, dirLength = -7, nameLength = -7;
    SplitPath(c.path, drive, driveFlag, dir, dirLength, name, nameLength);
    SCOPED_TRACE(c.path);
    EXPECT_EQ(drive, c.drive);
    // The flag tells whether there is a drive letter, so :NAME gives 0 despite its colon.
    EXPECT_EQ(driveFlag, c.drive.empty() ? 0 : 1);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(dirLength, static_cast<int>(c.dir.size()));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(nameLength, static_cast<int>(c.name.size()));
  }
}

// Mode 1 trims the left end, 2 the right, 3 both and 0 neither.
TEST(PathTextTest, TrimText) {
  struct Case {
    std::string text;
    int mode;
    std::string kept;
  } const cases[] = {
      {"  \tAB ", 3, "AB"},
      {"  \tAB ", 1, "AB "},
      {"  \tAB ", 2, "  \tAB"},
      {"  \tAB ", 0, "  \tAB "},
      {std::string("\0A B\x1f", 5), 3, "A B"},
      {"\xff"
       "A\xff",
       3,
       "\xff"
       "A\xff"},  // only codes 0-32 are blanks
      {"   ", 3, ""},
      {"   ", 1, ""},
      {"   ", 2, ""},
      {"", 3, ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    int length = -1;
    TrimText(text, c.mode, length);
    SCOPED_TRACE(testing::PrintToString(c.text) + " mode " + std::to_string(c.mode));
    // The text keeps its size; the kept part is moved to the front and just the returned length
    // tells where it ends.
    ASSERT_EQ(text.size(), c.text.size());
    ASSERT_EQ(length, static_cast<int>(c.kept.size()));
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), c.kept);
  }
}

// Positions count from 1. In A/B//C the third field is empty at 5 and the fourth starts at 6. A
// field that does not exist, number 0 included, gives length 0 and a start one past the text, here
// 7.
TEST(PathTextTest, NthField) {
  struct Case {
    std::string text;
    std::string delimiter;
    int n;
    int start;
    int length;
  } const cases[] = {
      {"A/B//C", "/", 1, 1, 1},
      {"A/B//C", "/", 2, 3, 1},
      {"A/B//C", "/", 3, 5, 0},
      {"A/B//C", "/", 4, 6, 1},
      {"A/B//C", "/", 5, 7, 0},
      {"A/B//C", "/", 255, 7, 0},
      {"AB,CD", ",;", 2, 4, 2},  // only the first delimiter
                                 // character counts
      {"AB;CD", ",;", 1, 1, 5},
      {"ABC", "/", 1, 1, 3},
      {"A/", "/", 2, 3, 0},
      {"", "/", 1, 1, 0},
      {"", "/", 3, 1, 0},
      {"A/B", "/", 0, 4, 0},
  };
  for (const auto& c : cases) {
    int start = -9, length = -9;
    NthField(c.text, c.delimiter, c.n, start, length);
    SCOPED_TRACE(c.text + " n " + std::to_string(c.n));
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
}

TEST(PathTextTest, NthFieldWithoutDelimiterLeavesStart) {
  int start = 42, length = 0;
  NthField("A/B", "", 1, start, length);
  // A length of -1 reports the missing delimiter, which keeps it apart from an empty field with
  // length 0.
  EXPECT_EQ(length, -1);
  EXPECT_EQ(start, 42);
}

// Blanks inside the text stay, as in A  B. The byte 0xB0 stays too, although it is negative where
// char is signed.
TEST(PathTextTest, Strip) {
  struct Case {
    std::string text;
    std::string expected;
  } const cases[] = {
      {" \t NAME.BBS \r\n", "NAME.BBS"},
      {"A  B", "A  B"},
      {std::string("\0X\0", 3), "X"},
      {"\xb0 ", "\xb0"},
      {" \x01 ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Strip(c.text), c.expected) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace tavix
