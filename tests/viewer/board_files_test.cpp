// The view of the files a board's folder holds besides small CR LF ones: large, read-only,
// LF-ended and SAUCE-bearing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "machine/keyboard.h"
#include "support/sauce_fixture.h"
#include "support/viewer_fixture.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

class BoardFilesTest : public testing::ViewerFixture {
 protected:
  static std::string Numbered(int n, const std::string& end) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + end;
    return text;
  }
};

// The first page comes before the count; the count follows while the view waits, and the
// numbers of a million lines are shown whole.
TEST_F(BoardFilesTest, ALargeFileShowsItsFirstPageAtOnceAndItsCountOnceCounted) {
  dir.Write("BIG", Numbered(1'000'000, "\r\n"));
  backend.During([&](Machine&) {
    EXPECT_FALSE(program.Doc().Counted());
    EXPECT_EQ(Row(2, 1, 7), "line 1 ");
    EXPECT_EQ(Row(24, 1, 8), "line 23 ");
    EXPECT_EQ(Row(25, kLineNumbersColumn, 80), "    Line    23 of        ");
  });
  backend.Then([&](Machine&) {
    EXPECT_TRUE(program.Doc().Counted());
    EXPECT_EQ(Row(25, kLineNumbersColumn, 80), "    Line 23 of 1000000   ");
  });
  backend.Ext(scan::kPgDn).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 8), "line 24 ");
    EXPECT_EQ(Row(25, kLineNumbersColumn, 80), "    Line 46 of 1000000   ");
  });
  backend.Ext(scan::kEnd).Then([&](Machine&) {
    EXPECT_EQ(Row(24, 1, 13), "line 1000000 ");
    EXPECT_EQ(Row(25, kLineNumbersColumn, 80), "Line 1000000 of 1000000  ");
  });
  backend.Ext(scan::kHome).Then([&](Machine&) { EXPECT_EQ(Row(2, 1, 7), "line 1 "); });
  Run("BIG");
  EXPECT_EQ(program.View().count, 1'000'000);
}

// Keys are taken while the count goes on: keys pressed at once move the page at once (the
// step runs as the second key is read, after the first one's move).
TEST_F(BoardFilesTest, KeysAreTakenBeforeTheCountIsDone) {
  dir.Write("BIG", Numbered(1'000'000, "\r\n"));
  backend.Ext(scan::kDown).Ext(scan::kDown).During([&](Machine&) {
    EXPECT_FALSE(program.Doc().Counted());
    EXPECT_EQ(Row(2, 1, 7), "line 2 ");
  });
  backend.Then([&](Machine&) {
    EXPECT_TRUE(program.Doc().Counted());
    EXPECT_EQ(Row(2, 1, 7), "line 3 ");
  });
  Run("BIG");
}

// End before the count is done shows the last page found from the end, then its numbers.
TEST_F(BoardFilesTest, EndAtOnceShowsTheLastPageAndItsNumbers) {
  dir.Write("BIG", Numbered(1'000'000, "\r\n"));
  backend.Ext(scan::kEnd).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 12), "line 999978 ");
    EXPECT_EQ(Row(24, 1, 13), "line 1000000 ");
    EXPECT_EQ(Row(25, kLineNumbersColumn, 80), "Line 1000000 of 1000000  ");
    EXPECT_EQ(program.View().first, 999'978);
  });
  backend.Ext(scan::kUp).Then([&](Machine&) { EXPECT_EQ(Row(2, 1, 12), "line 999977 "); });
  Run("BIG");
}

// A canvas wider than the screen scrolls sideways, 8 columns a press, and says where it is.
TEST_F(BoardFilesTest, AWideCanvasScrollsSideways) {
  std::string bin;
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 160; ++col) bin += std::string{static_cast<char>('A' + col % 26), '\x1F'};
  dir.Write("WIDE.BIN", bin);
  program.State().from = Dialect::kBin;
  backend.Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 3), "ABC");
    EXPECT_EQ(Attr(2, 1), 0x1F);
    EXPECT_EQ(Row(25, 46, 55), std::string(10, ' '));
    EXPECT_NE(Row(1).find("BinaryText"), std::string::npos) << Row(1);  // the dialect, where it fits
  });
  backend.Ext(scan::kRight).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 3), "IJK");  // column 9 first
    EXPECT_EQ(Row(25, 46, 55), "     Col 9");
  });
  for (int i = 0; i < 10; ++i) backend.Ext(scan::kRight);
  backend.Then([&](Machine&) {
    EXPECT_EQ(Row(25, 46, 55), "    Col 81");
    EXPECT_EQ(Row(2, 80, 80), std::string(1, 'A' + 159 % 26));  // the last column on the right edge
  });
  backend.Ext(scan::kLeft).Ext(scan::kDown).Then([&](Machine&) {
    EXPECT_EQ(Row(25, 46, 55), "    Col 73");
    EXPECT_EQ(Row(25, 60, 78), "Line    24 of    30");
  });
  Run("WIDE.BIN");
  int refusals = 0;
  for (const auto& sound : backend.Sounds()) refusals += sound.hz == std::vector<int>{659, 523, 659, 523};
  EXPECT_EQ(refusals, 1);  // the press past the right edge
}

TEST(LineNumbersText, NumbersAreNeverCut) {
  EXPECT_EQ(LineNumbersText(23, 30), "    Line    23 of    30  ");
  EXPECT_EQ(LineNumbersText(99999, 99999), "    Line 99999 of 99999  ");
  EXPECT_EQ(LineNumbersText(1, -1), "    Line     1 of        ");
  EXPECT_EQ(LineNumbersText(123456, 123456), "    Line 123456 of 123456");
  EXPECT_EQ(LineNumbersText(12345678, 12345678), "Line 12345678 of 12345678");
  EXPECT_EQ(LineNumbersText(1234567890, 1234567890), "1234567890 of 1234567890 ");
}

// A large file of LF lines guessed at from its start, with a CR LF far on: once counting
// finds it, the page is drawn anew by the rules of CR LF lines.
TEST_F(BoardFilesTest, APageDrawnOnAGuessIsDrawnAnewOnceTheFileSaysOtherwise) {
  dir.Write("BIG", Numbered(900'000, "\n") + "last\r\n");
  backend.During([&](Machine&) { EXPECT_EQ(Row(3, 1, 7), "line 2 "); });
  backend.Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 8), "line 1\nl");
    EXPECT_EQ(Row(25, kLineNumbersColumn, 80), "    Line     1 of     1  ");
  });
  Run("BIG");
}

TEST_F(BoardFilesTest, LfLinesAreLinesAndTheRecordIsNoLine) {
  dir.Write("LF", "@X1Fone\ntwo\n");
  dir.Write("ART", "art\r\n" + testing::SauceTail(1));
  backend.Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 4), "one ");
    EXPECT_EQ(Attr(2, 1), 0x1F);
    EXPECT_EQ(Row(3, 1, 4), "two ");
    EXPECT_EQ(Row(25, 60, 78), "Line     2 of     2");
  });
  backend.Char('d').Type("art").Char(13).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 4), "art ");
    EXPECT_EQ(Row(3), std::string(80, ' '));  // no mark, comment or record drawn
    EXPECT_EQ(Row(25, 60, 78), "Line     1 of     1");
  });
  backend.Char('a').Type("art.ans").Char(13);
  Run("LF");
  const std::string exported = testing::ReadFile("ART.ANS");
  const std::string tail = testing::SauceTail(1);
  ASSERT_EQ(exported.size(), 5 + tail.size());
  EXPECT_EQ(exported.substr(0, 5), "art\r\n");
  EXPECT_EQ(exported.substr(5, tail.size() - 128), tail.substr(0, tail.size() - 128));
  EXPECT_EQ(exported[exported.size() - 128 + 90], 5);  // FileSize: the text's
  EXPECT_EQ(exported[exported.size() - 128 + 95], 1);  // FileType: ANSi
}

// A file in iCE colours is viewed with bit 7 as a bright background (the machine's blink
// off), and the next file without them blinks again.
TEST_F(BoardFilesTest, AFileInIceColoursTurnsBlinkOffWhileItIsViewed) {
  dir.Write("ICE.ANS", "\x1b[?33h\x1b[5;44mice\r\n");
  dir.Write("PLAIN", "@X9Fblink\r\n");
  backend.Then([&](Machine& m) {
    EXPECT_EQ(Row(2, 1, 3), "ice");
    EXPECT_EQ(Attr(2, 1), 0x97);
    EXPECT_FALSE(m.Blink());
  });
  backend.Char('d').Type("plain").Char(13).Then([&](Machine& m) {
    EXPECT_EQ(Attr(2, 1), 0x9F);
    EXPECT_TRUE(m.Blink());
  });
  backend.Char('x');
  Run("ICE.ANS");
}

// A record's iCE flag turns blink off as the file's own switch does, unless its hints are
// ignored.
TEST_F(BoardFilesTest, TheRecordsIceFlagTurnsBlinkOffUnlessItsHintsAreIgnored) {
  std::string tail = testing::SauceTail();
  const std::size_t at = tail.size() - 128;
  tail[at + 94] = tail[at + 95] = 1;  // ANSi
  tail[at + 105] = 1;                 // iCE
  dir.Write("ICE.ANS", "\x1b[5;44mice\r\n" + tail);
  backend.Then([&](Machine& m) { EXPECT_FALSE(m.Blink()); });
  backend.Char('x');
  Run("ICE.ANS");
}

TEST_F(BoardFilesTest, WithoutSauceHintsTheRecordSaysNothing) {
  std::string tail = testing::SauceTail();
  const std::size_t at = tail.size() - 128;
  tail[at + 94] = tail[at + 95] = 1;
  tail[at + 105] = 1;
  dir.Write("ICE.ANS", "\x1b[5;44mice\r\n" + tail);
  program.State().sauceHints = false;
  backend.Then([&](Machine& m) { EXPECT_TRUE(m.Blink()); });
  backend.Char('x');
  Run("ICE.ANS");
}

// With --blink given, a file's iCE colours give way to it.
TEST_F(BoardFilesTest, BlinkGivenOutranksAFilesIceColours) {
  dir.Write("ICE.ANS", "\x1b[?33h\x1b[5;44mice\r\n");
  program.State().fileIce = false;
  backend.Then([&](Machine& m) { EXPECT_TRUE(m.Blink()); });
  backend.Char('x');
  Run("ICE.ANS");
}

// A file that may be read but not written is viewed, chosen from the dialog too; only the
// panel's repairs need to write, and it shows the file as read-only.
TEST_F(BoardFilesTest, AReadOnlyFileIsViewedFromTheCommandLineAndTheDialog) {
  dir.Write("RO", "read only\r\n");
  dir.Write("RO2", "also read only\r\n");
  ::chmod("RO", 0444);
  ::chmod("RO2", 0444);
  backend.Then([&](Machine&) { EXPECT_EQ(Row(2, 1, 10), "read only "); });
  backend.Char('d').Type("ro2").Char(13).Then([&](Machine&) { EXPECT_EQ(Row(2, 1, 15), "also read only "); });
  backend.Char('c').AfterTicks(3).During([&](Machine&) { EXPECT_EQ(Row(10, 46, 50), "   RA"); });
  backend.Char('x');
  auto end = Run("RO");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  ASSERT_FALSE(backend.Sounds().empty());
  EXPECT_EQ(backend.Sounds().back().hz, std::vector<int>{200});  // the panel could not open it to repair
}

}  // namespace
}  // namespace tavix
