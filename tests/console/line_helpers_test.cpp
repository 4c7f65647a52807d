/*
 * Checks the helpers that find where the text in a loaded byte block ends, count its lines and
 * copy one line out. Tables of small blocks pin down the edge cases around CR, LF, trailing zeros
 * and the 0x1A end mark. The last test works out the expected lines separately, straight from the
 * bytes, and compares both answers over a list of awkward files.
 */
#include "console/line_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copying by iterators keeps embedded zero bytes, which many of the cases depend on.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The loader's buffer: the file rounded up to whole 16-bit words.
Bytes Padded(const std::string& file) {
  Bytes b = B(file);
  if (b.size() % 2 != 0) b.push_back(0);
  return b;
}

// The text must get its size first, because CopyLine fills whatever size it is given. Measuring
// against TextEnd keeps trailing zeros and the end mark out of the line.
std::string Line(const Bytes& block, int n) {
  std::string line(static_cast<std::size_t>(LineLength(block, TextEnd(block, block.size()), n)), ' ');
  CopyLine(line, block, n);
  return line;
}

// The result is the index of the last text byte, so AB CR LF gives 3 and -1 means no text.
// Skipping zeros stops at index 0: a block of zeros alone gives 0, while an end mark followed by
// zeros gives -1.
TEST(LineHelpersTest, TextEnd) {
  struct Case {
    std::string bytes;
    std::int32_t expected;
  } const cases[] = {
      {std::string("AB\r\n\0", 5), 3},
      {std::string("AB\r\n\x1a\0", 6), 3},
      {"AB\r\n", 3},
      {"AB\r\n\x1a", 3},
      {"\x1a\x1a", 0},  // only the last mark is dropped
      {std::string("AB\0\0CD\0\0", 8), 5},
      {std::string("\x1a\0\0", 3), -1},
      {std::string("\0\0\0", 3), 0},
      {"\x1a", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    const Bytes b = B(c.bytes);
    EXPECT_EQ(TextEnd(b, b.size()), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(LineHelpersTest, TextEndLooksOnlyAtTheFirstSizeBytes) {
  // The literal is split because a hex escape takes every hex digit that follows, and C and D are
  // hex digits.
  const Bytes b =
      B("AB\x1a"
        "CD");
  EXPECT_EQ(TextEnd(b, 3), 1);
  EXPECT_EQ(TextEnd(b, 2), 1);
  // A size beyond the block is held to its 5 bytes, so the last index is 4.
  EXPECT_EQ(TextEnd(b, 99), 4);
}

// The count is one plus the number of CRs, less one when the bytes end in CR or CR LF. Three CRs
// give 1 + 3 - 1 = 3, and an LF alone does not start a line.
TEST(LineHelpersTest, CountLines) {
  struct Case {
    std::string bytes;
    int expected;
  } const cases[] = {
      {"AB\r\n", 1},
      {"AB\r\nCD", 2},
      {"AB\r\x1a", 2},
      {"AB", 1},
      {"AB\r", 1},
      {"AB\r\n\r\n", 2},
      {"AB\r\n\x1a", 2},
      {"AB\r\r", 2},
      {"AB\nCD\n", 1},
      {"\r\r\r", 3},
      {"A\r\r\nB", 3},
      {"", 0},
      {std::string("AB\r\n\0", 5), 2},  // zeros after the CR LF are inside the size
  };
  for (const auto& c : cases) {
    const Bytes b = B(c.bytes);
    EXPECT_EQ(CountLines(b, b.size()), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(LineHelpersTest, CountLinesUsesTheFileSizeNotThePadding) {
  const Bytes b = Padded("AB\rC\r");  // pad byte after the final CR
  ASSERT_EQ(b.size(), 6u);
  // Within 5 bytes the block ends in CR, giving 1 + 2 - 1 = 2. With the pad byte included it no
  // longer does, so the result is 3.
  EXPECT_EQ(CountLines(b, 5), 2);
  EXPECT_EQ(CountLines(b, b.size()), 3);
}

TEST(LineHelpersTest, LineLengthAndCopyLine) {
  struct Case {
    std::string bytes;
    int n;
    std::string expected;
  } const cases[] = {
      {"AB\r\nCD", 1, "AB"},    {"AB\r\nCD", 2, "CD"},
      {"AB\r\nCD", 3, ""},      {"AB\r\nCD", 0, ""},
      {"AB\r\n", 2, ""},        {"AB\r", 2, ""},
      {"AB\rXY", 2, "Y"},  // a lone CR eats the next line's first byte
      {"A\r\r\nB", 2, ""},      {"A\r\r\nB", 3, "B"},
      {"A\nB\r\nC", 1, "A\nB"}, {std::string("A\0B\r\nC", 6), 1, std::string("A\0B", 3)},
      {"AB\r\n\x1a", 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Line(B(c.bytes), c.n), c.expected) << testing::PrintToString(c.bytes) << " line " << c.n;
  }
}

TEST(LineHelpersTest, LongLineComesBackWhole) {
  // 40000 is more than a signed 16-bit number holds, and the second line starts beyond that limit
  // too.
  const std::string longLine(40000, '\xdb');
  const Bytes b = Padded(longLine + "\r\n" + longLine + "X\r\n");
  EXPECT_EQ(LineLength(b, TextEnd(b, b.size()), 1), 40000);
  EXPECT_EQ(Line(b, 2), longLine + "X");
}

TEST(LineHelpersTest, CopyLineFillsTheWholeTextAndStaysInsideTheBlock) {
  const Bytes b = B("AB\r\nCD");
  std::string line(5, '#');
  CopyLine(line, b, 1);
  // CopyLine does not stop at the CR: it fills all 5 characters, so finding the right length is up
  // to the caller.
  EXPECT_EQ(line, "AB\r\nC");

  line.assign(5, '#');
  CopyLine(line, b, 2);
  EXPECT_EQ(line, "CD###");

  const Bytes endsInCr = B("AB\r");
  for (int n : {0, 2, 3}) {
    line.assign(3, '#');
    CopyLine(line, endsInCr, n);
    EXPECT_EQ(line, "###") << "line " << n;
  }
}

// The lines as the document defines them, worked out from scratch: CR
// positions inside the text, each line starting two bytes after the CR
// before it and ending at the next CR or at the text end.
struct Reference {
  int count = 0;
  std::vector<std::string> lines;
};

Reference ReferenceLines(const std::string& file) {
  Reference ref;
  const Bytes buf = Padded(file);
  const std::size_t s = file.size();
  if (s == 0) return ref;  // never loaded: an empty file is refused

  std::size_t p = buf.size() - 1;
  while (p > 0 && buf[p] == 0) --p;
  // This end lies one past the last text byte, unlike the result of TextEnd, which is the index of
  // that byte.
  const std::size_t textEnd = buf[p] == 0x1a ? p : p + 1;

  int crs = 0;
  for (char ch : file) crs += ch == '\r';
  const bool endsWithCr = file[s - 1] == '\r';
  const bool endsWithCrLf = s >= 2 && file[s - 2] == '\r' && file[s - 1] == '\n';
  ref.count = 1 + crs - (endsWithCr || endsWithCrLf ? 1 : 0);

  std::vector<std::size_t> c;
  for (std::size_t i = 0; i < textEnd; ++i) {
    if (buf[i] == '\r') c.push_back(i);
  }
  // CRs are numbered from 1 here, and a CR that does not exist counts as the text end, which
  // closes the last line.
  auto cr = [&](int k) { return k <= static_cast<int>(c.size()) ? c[k - 1] : textEnd; };
  // The loop goes one line past the count, so a request beyond the last line is compared as well.
  for (int n = 1; n <= ref.count + 1; ++n) {
    const std::size_t start = n == 1 ? 0 : cr(n - 1) + 2;
    const std::size_t end = cr(n);
    ref.lines.push_back(start < end ? std::string(buf.begin() + start, buf.begin() + end) : "");
  }
  return ref;
}

TEST(LineHelpersTest, AgreeWithTheDocumentLineRules) {
  const std::string cases[] = {
      "abc",
      "abc\r\n",
      "abc\r\ndef",
      "abc\r\n\r\n",
      "abc\r\n\x1a",
      "abc\r\n\x1a\x1a",
      "a\r\r\nb\r\n",
      "\r\r\n\r",
      "ab\rxy\rz",
      "ab\ncd\n",
      "ab\r\x1a",
      "\r",
      "\r\n",
      "\x1a",
      std::string("a\0\0b\r\n\0c", 8),
      std::string("ab\r\n\0\0", 6),
      std::string("\0", 1),
      "",
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(testing::PrintToString(file));
    const Reference ref = ReferenceLines(file);
    const Bytes buf = Padded(file);
    // Counting takes the true file size, while the line lookup works on the padded buffer.
    EXPECT_EQ(CountLines(buf, file.size()), ref.count);
    for (std::size_t i = 0; i < ref.lines.size(); ++i) {
      EXPECT_EQ(Line(buf, static_cast<int>(i + 1)), ref.lines[i]) << "line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace tavix
