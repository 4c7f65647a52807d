#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "console/line_helpers.h"
#include "dos/faulty_dos.h"
#include "support/case_name.h"
#include "support/title_text.h"
#include "support/viewer_fixture.h"

namespace tavix {
namespace {

class LoadTest : public testing::ViewerFixture {};

TEST_F(LoadTest, FirstPageLineCountAndLineNumber) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir.Write("DOC", text);
  backend.Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 7), "line 1 ");
    EXPECT_EQ(Row(24, 1, 8), "line 23 ");
    EXPECT_EQ(Row(25, 60, 78), "Line    23 of    30");
  });
  Run("DOC");
  EXPECT_EQ(program.Doc().LineCount(), 30);
}

// The view shows the values given for macros over its own, on the page and in a file drawn as
// a caller's terminal shows it.
TEST_F(LoadTest, MacrosShowTheValuesGiven) {
  program.SetMacroValues({{"@SYSDATE@", "Friday"}, {"@DATAPHONE@", "555 0000"}});
  dir.Write("DOC", "@SYSDATE@ @LASTDATEON@ @DATAPHONE@ @HOMEPHONE@\r\n");
  backend.Then([&](Machine&) { EXPECT_EQ(Row(2, 1, 40), "Friday 01-05-91 555 0000 999 555-1212   "); });
  Run("DOC");
  dir.Write("G", "@X07\x1b[31m@SYSDATE@!\r\n");
  backend.Then([&](Machine&) { EXPECT_EQ(Row(2, 1, 8), "Friday! "); });
  Run("G");
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class DocumentLinesTest : public LoadTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DocumentLinesTest, CutsLinesAsTheBoardDoes) {
  dir.Write("F", GetParam().bytes);
  Document doc;
  ASSERT_EQ(doc.Load(con.files, "F"), 0);
  ASSERT_EQ(doc.LineCount(), static_cast<int>(GetParam().lines.size()));
  for (std::size_t i = 0; i < GetParam().lines.size(); ++i)
    EXPECT_EQ(doc.GetLine(static_cast<int>(i) + 1), GetParam().lines[i]) << "line " << i + 1;
  EXPECT_EQ(doc.GetLine(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentLinesTest,
    ::testing::Values(
        LineCase{"OneByte", "A", {"A"}}, LineCase{"CrLf", "abc\r\ndef\r\n", {"abc", "def"}},
        LineCase{"TrailingEmpty", "abc\r\n\r\n", {"abc", ""}}, LineCase{"EofAfterLast", "abc\r\n\x1a", {"abc", ""}},
        LineCase{"EofInside",
                 "a\x1a"
                 "b\r\n",
                 {"a\x1a"
                  "b"}},
        LineCase{"LfOnly", "a\nb\nc", {"a", "b", "c"}}, LineCase{"LfOnlyEnded", "a\n\nb\n", {"a", "", "b"}},
        // One CR LF anywhere keeps every LF a character.
        LineCase{"LfWithOneCrLf", "a\nb\r\nc\n", {"a\nb", "c\n"}}, LineCase{"LfAndLoneCr", "a\rxb\nc", {"a", "b", "c"}},
        LineCase{"CrOnly", "ab\rxy\rz", {"ab", "y", ""}}, LineCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        LineCase{"Nul", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}}, LineCase{"OnlyEof", "\x1a", {""}}),
    testing::CaseName());

TEST_F(LoadTest, ALineLongerThan32767BytesComesBackWhole) {
  // The line is too long for a signed 16-bit length, yet the whole file, 60,013 bytes, stays under
  // the loader's limit of 64,255.
  const std::string big(60000, 'x');
  dir.Write("BIG", "first\r\n" + big + "\r\nlast");
  Document doc;
  ASSERT_EQ(doc.Load(con.files, "BIG"), 0);
  EXPECT_EQ(doc.GetLine(2), big);
  EXPECT_EQ(doc.GetLine(3), "last");
}

TEST_F(LoadTest, SizeLimitsAndCodes) {
  dir.Write("OVER", std::string(64256, 'a'));
  dir.Write("EMPTY", "");
  dir.Write("READONLY", "x");
  chmod("READONLY", 0444);
  Document doc;
  EXPECT_EQ(doc.Load(con.files, "OVER"), 0);  // the PC's limit of 64,255 bytes is gone
  EXPECT_EQ(doc.LineCount(), 1);
  EXPECT_EQ(doc.Load(con.files, "READONLY"), 0);  // only what writes needs write access
  EXPECT_EQ(doc.GetLine(1), "x");
  EXPECT_EQ(doc.Load(con.files, "EMPTY"), 62);
  EXPECT_EQ(doc.Load(con.files, "NOSUCH"), 53);
  EXPECT_EQ(doc.LineCount(), 0);  // no stale document after a failure
}

struct FailureCase {
  const char* name;
  const char* message;
  const char* note;  // for standard error, once the terminal is back
};

class LoadFailureTest : public LoadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailureTest, NamedOnTheCommandLineLeavesTitleAndMessageAndEnds) {
  const std::string n = GetParam().name;
  if (n == "EMPTY") dir.Write("EMPTY", "");
  auto end = Run(n);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 1);
  // Started with the cursor at row 25, column 60: three line feeds scroll rows 1-24.
  EXPECT_EQ(end->keepFirst, 22);
  EXPECT_EQ(end->keepLast, 23);
  std::string title = testing::ExpectedTitleText() + n;
  title.resize(80, ' ');
  EXPECT_EQ(Row(22), title);
  EXPECT_EQ(Attr(22, 1), 0x70);
  EXPECT_EQ(Row(23, 10, 9 + static_cast<int>(std::string(GetParam().message).size())), GetParam().message);
  EXPECT_EQ(Attr(23, 10), 0x07);
  EXPECT_EQ(Row(25, 1, 9), "Command: ");  // the status line is not touched
  ASSERT_EQ(backend.Sounds().size(), 1u);
  EXPECT_EQ(backend.Sounds()[0].hz, std::vector<int>{100});
  EXPECT_EQ(end->message, GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(Messages, LoadFailureTest, ::testing::Values(FailureCase{"EMPTY", "File is empty!", ""}),
                         testing::CaseName());

TEST_F(LoadTest, MemoryThatCannotBeHadIsTheMemoryMessage) {
  dir.Write("DOC", "x\r\n");
  // A Dos whose reading of the whole file finds no memory for it.
  struct NoMemory : FaultyDos {
    using FaultyDos::FaultyDos;
    int ReadWhole(std::uint16_t, std::uint64_t, FileBytes&) override { return doserr::kNotEnoughMemory; }
  } faulty(dos);
  FileServices files(faulty);
  Document doc;
  EXPECT_EQ(doc.Load(files, "DOC"), 7);
}

TEST_F(LoadTest, RemovedOrLockedBetweenTheCheckAndTheOpen) {
  dir.Write("GONE", "x\r\n");
  struct Case {
    int error;
    int code;
  } cases[] = {{doserr::kFileNotFound, 53}, {doserr::kAccessDenied, 75}};
  for (const Case& c : cases) {
    // Each case wraps the file system anew, so that the second open is counted from this load.
    FaultyDos faulty(dos);
    FileServices files(faulty);
    // The first open is the existence check; the second, the loader's own, fails.
    faulty.FailNth(DosOp::Open, 2, c.error);
    Document doc;
    EXPECT_EQ(doc.Load(files, "GONE"), c.code);
    EXPECT_EQ(doc.LineCount(), 0);
  }
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

// Lines fetched in any order are those the line helpers cut out from the start each time; a
// file of LF lines has the lines the helpers cut once each LF is a CR LF.
TEST_F(LoadTest, LinesInAnyOrderMatchTheLineHelpers) {
  std::mt19937 rng(11);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\x1a'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes(1 + rng() % 30, ' ');
    for (char& ch : bytes) ch = alphabet[rng() % sizeof alphabet];
    dir.Write("R", bytes);
    Document doc;
    ASSERT_EQ(doc.Load(con.files, "R"), 0);
    std::string cut = bytes;
    if (doc.LfLines()) {
      ASSERT_EQ(bytes.find("\r\n"), std::string::npos);
      cut.clear();
      for (char c : bytes) cut += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    std::vector<std::uint8_t> block(cut.begin(), cut.end());
    ASSERT_EQ(doc.LineCount(), CountLines(block, block.size())) << ::testing::PrintToString(bytes);
    if (block.size() % 2) block.push_back(0);
    const auto last = TextEnd(block, block.size());
    for (int k = 0; k < 3 * doc.LineCount(); ++k) {
      const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(doc.LineCount()));
      std::string want(static_cast<std::size_t>(LineLength(block, last, n)), ' ');
      CopyLine(want, block, n);
      ASSERT_EQ(doc.GetLine(n), want) << ::testing::PrintToString(bytes) << " line " << n;
    }
  }
}

}  // namespace
}  // namespace tavix
