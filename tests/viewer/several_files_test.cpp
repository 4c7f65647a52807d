// Several files named on the command line, viewed in turn with ] and [, :n and :p.
#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "support/case_name.h"
#include "support/viewer_fixture.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

// Each test writes its documents into the test directory, queues keys and observers on the
// scripted backend, and only then calls Run with the first name and the rest of the list. The
// observers run while the view is up and copy what the screen shows into local strings, which are
// compared after Run returns, so those locals must outlive Run. Documents carry a tag and a line
// number on each line, so two columns of row 2 tell both which file is shown and how far it is
// scrolled. The recorded sounds tell a refused key from a file that failed to open.
class SeveralFilesTest : public testing::ViewerFixture {
 protected:
  // A document of 30 lines "<tag>1", "<tag>2", ...
  void Doc(const std::string& name, const std::string& tag) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += tag + std::to_string(i) + "\r\n";
    dir.Write(name, text);
  }
  // What row 1 names after the title text.
  std::string Title() const {
    const std::string row = Row(1, static_cast<int>(TitleText().size()) + 1, 79);
    // On a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the result is an
    // empty string.
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  // Counts the sounds whose whole note sequence equals `hz`; a sound that merely contains those
  // notes does not count.
  int Tones(std::vector<int> hz) const {
    int n = 0;
    for (const auto& s : backend.Sounds()) n += s.hz == hz;
    return n;
  }
  static constexpr std::initializer_list<int> kRefusal = {659, 523, 659, 523};
  const std::vector<int> refusal_{kRefusal}, failure_{100};
};

TEST_F(SeveralFilesTest, TheKeysGoThroughTheListAndRefuseBeyondItsEnds) {
  Doc("A", "A"), Doc("B", "B"), Doc("C", "C");
  std::vector<std::string> seen;
  // Columns 65 to 69 hold the number of the last line shown, right-aligned: 23 at the top of a
  // file, 24 after one Down.
  const auto see = [&](Machine&) { seen.push_back(Title() + " " + Row(2, 1, 2) + " " + Row(25, 65, 69)); };
  backend.Ext(scan::kDown).Then(see);                                             // A, scrolled
  backend.Char(']').Then(see);                                                    // B from its top
  backend.Char(':').Char('n').Then(see);                                          // C
  backend.Char(']').Then(see);                                                    // refused
  backend.Char('[').Then(see);                                                    // B
  backend.Char(':').Char('P').Then(see);                                          // A
  // Esc after the colon drops the unfinished command without a sound, so this row of keys adds two
  // refusals, not three.
  backend.Char('[').Char(':').Char('x').Char(':').Key(KeyForChar(27)).Then(see);  // refused twice, then nothing
  Run("A", {"B", "C"});
  EXPECT_EQ(seen,
            (std::vector<std::string>{"A (1/3) A2    24", "B (2/3) B1    23", "C (3/3) C1    23", "C (3/3) C1    23",
                                      "B (2/3) B1    23", "A (1/3) A1    23", "A (1/3) A1    23"}));
  EXPECT_EQ(Tones(refusal_), 3);  // ] at the end, [ at the start, :x
}

TEST_F(SeveralFilesTest, EachNameIsFoundFromWhereTheProgramStarted) {
  Doc("SUB/A", "SUBA");
  // A decoy: if names were taken from the directory of the file on view, B would show SUBB1
  // instead of TOPB1.
  Doc("SUB/B", "SUBB");
  Doc("B", "TOPB");
  std::string shown;
  backend.Char(']').Then([&](Machine&) { shown = Title() + " " + Row(2, 1, 5); });
  Run("SUB\\A", {"B"});
  EXPECT_EQ(shown, "B (2/2) TOPB1");
}

struct FailureCase {
  const char* name;
  const char* entry;
  const char* message;
  // GoogleTest finds this through argument-dependent lookup and prints the case's name instead of
  // its raw bytes.
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class SeveralFilesFailureTest : public SeveralFilesTest, public ::testing::WithParamInterface<FailureCase> {};

// A file that cannot be shown says why as one chosen in the dialog does, and the next is shown.
TEST_P(SeveralFilesFailureTest, IsSaidAndPassedOver) {
  Doc("A", "A"), Doc("C", "C");
  // Every case gets the same files; MISSING and *.TXT fail because nothing by those names is
  // written.
  dir.Write("EMPTY", "");
  dir.Write("DIR/X", "x");
  std::string during, after;
  backend.Char(']').AfterTicks(12).During([&](Machine&) { during = Title() + "|" + Row(12, 10, 40); });
  backend.Then([&](Machine&) { after = Title() + " " + Row(2, 1, 2) + "|" + Row(12, 1, 40); });
  Run("A", {GetParam().entry, "C"});
  std::string message = GetParam().message;
  // Columns 10 to 40 are 31 wide, so padding to 31 also checks that only blanks follow the
  // message.
  message.resize(31, ' ');
  EXPECT_EQ(during, GetParam().entry + std::string("|") + message);
  EXPECT_EQ(after, "C (3/3) C1|C11" + std::string(37, ' '));
  EXPECT_EQ(Tones(failure_), 1);
  EXPECT_EQ(Tones(refusal_), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SeveralFilesFailureTest,
                         ::testing::Values(FailureCase{"Missing", "MISSING", "File not found"},
                                           FailureCase{"Empty", "EMPTY", "File is empty!"},
                                           FailureCase{"Directory", "DIR", "Access denied"},
                                           FailureCase{"Pattern", "*.TXT", "Bad filename"}),
                         testing::CaseName());

TEST_F(SeveralFilesTest, WhenNoFileThatWayOpensTheViewIsAsItWas) {
  Doc("A", "A");
  // Has one line against the 30 of the A on view, so the line count at the end tells which of the
  // two is loaded.
  dir.Write("SUB/A", "another file of the same name\r\n");
  VideoPage before;
  std::string after, dirBefore, dirAfter;
  const auto currentDir = [&] {
    std::string d(64, ' ');
    int length = 0;
    con.drives.GetDir(d, length);
    return d.substr(0, static_cast<std::size_t>(length));
  };
  backend.Ext(scan::kDown).Then([&](Machine& m) {
    before = m.Video();
    dirBefore = currentDir();
  });
  backend.Char(']').Then([&](Machine& m) {
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(testing::RowText(m.Video(), r), testing::RowText(before, r)) << r;
    EXPECT_EQ(Row(25, 12, 80), testing::RowText(before, 25, 12, 80));
    // RowText compares characters only, so the colours of row 2 are checked cell by cell.
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(Attr(2, c), before.Attr(2, c)) << c;
    dirAfter = currentDir();
  });
  // Still the file it was, in its own directory: the next file of the list is tried again.
  backend.Ext(scan::kDown).Then([&](Machine&) { after = Title() + " " + Row(2, 1, 2); });
  // The failed attempt left the place at 1 of 2, so this key tries the missing file again and
  // gives the second failure tone instead of a refusal.
  backend.Char(']');
  Run("A", {"SUB\\MISSING"});
  EXPECT_EQ(after, "A (1/2) A3");
  EXPECT_EQ(dirAfter, dirBefore);
  EXPECT_EQ(program.View().first, 3);
  EXPECT_EQ(program.State().fileSpec, "A");
  EXPECT_EQ(program.Doc().LineCount(), 30);
  EXPECT_EQ(Tones(failure_), 2);
}

TEST_F(SeveralFilesTest, AtStartTheFirstFileThatOpensIsShown) {
  Doc("B", "B");
  std::string shown;
  backend.Then([&](Machine&) { shown = Title() + " " + Row(2, 1, 2); });
  // The place shown counts the names as given, including those that failed, hence 2/2 for the only
  // file that opens.
  Run("MISSING", {"B"});
  EXPECT_EQ(shown, "B (2/2) B1");
  EXPECT_EQ(Tones(failure_), 1);
}

// As a single file named on the command line that fails to load: the message stays, status 1.
TEST_F(SeveralFilesTest, WhenNoneOpensTheRunEndsWithTheLastFailure) {
  // The two names fail for different reasons, so the text kept on screen shows which failure came
  // last.
  dir.Write("EMPTY", "");
  const auto end = Run("MISSING", {"EMPTY"});
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 1);
  // With an empty range of kept rows the loop below would collect nothing, so this stops the test
  // first.
  ASSERT_GE(end->keepLast, end->keepFirst);
  std::string kept;
  for (int r = end->keepFirst; r <= end->keepLast; ++r) kept += Row(r) + "\n";
  EXPECT_NE(kept.find("EMPTY"), std::string::npos) << kept;
  EXPECT_NE(kept.find("File is empty!"), std::string::npos) << kept;
  EXPECT_EQ(Tones(failure_), 2);
}

TEST_F(SeveralFilesTest, AfterTheDialogTheListGoesOnFromTheFileShownLast) {
  Doc("A", "A"), Doc("B", "B"), Doc("C", "C"), Doc("D", "D");
  std::string fromDialog, next;
  // Moves to B before the dialog opens D, which is not in the list; the next ] must then give C,
  // the one after B.
  backend.Char(']');
  backend.Char('d').Type("d").Char(13).Then([&](Machine&) { fromDialog = Row(2, 1, 2) + " " + Title(); });
  backend.Char(']').Then([&](Machine&) { next = Title() + " " + Row(2, 1, 2); });
  Run("A", {"B", "C"});
  EXPECT_EQ(fromDialog.substr(0, 3), "D1 ");
  EXPECT_EQ(fromDialog.find('/'), std::string::npos) << fromDialog;  // no place in the list
  EXPECT_EQ(next, "C (3/3) C1");
}

TEST_F(SeveralFilesTest, ALongNameKeepsItsPlaceInTheList) {
  const std::string name = "A_LONG_DIRECTORY_NAME\\AND_A_LONGER_FILE_NAME.PCB";
  Doc("A_LONG_DIRECTORY_NAME/AND_A_LONGER_FILE_NAME.PCB", "L");
  Doc("B", "B");
  Run(name, {"B"});
  // Columns 39 to 79 give 41 cells; " (1/2)" takes 6 of them, so the 48-character name is cut at
  // its end to 35.
  EXPECT_EQ(Row(1, 39, 79), name.substr(0, 41 - 6) + " (1/2)");
}

}  // namespace
}  // namespace tavix
