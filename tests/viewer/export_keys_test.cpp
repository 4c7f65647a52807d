/*
 * Plays scripted keys and clicks into the viewer and checks the export and file panel commands by
 * the files they leave on disk and by the screen cells. Input and Then callbacks are queued on the
 * backend first and take effect only once Run starts, so a callback sees the screen as the input
 * queued before it left it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "machine/keyboard.h"
#include "support/viewer_fixture.h"

namespace tavix {
namespace {

class ExportKeysTest : public testing::ViewerFixture {
 protected:
  static std::string Slurp(const std::string& name) { return testing::ReadFile(name); }
};

TEST_F(ExportKeysTest, AAndTWriteTheExportsAndLeaveTheViewAsItWas) {
  dir.Write("DOC", "@X1FHi @POFF@\r\nplain\r\n");
  VideoPage before;
  backend.Then([&](Machine& m) { before = m.Video(); });
  backend.Char('a').Type("out.ans").Char(13).Then([&](Machine& m) {
    EXPECT_EQ(m.Video(), before);  // the prompt and the progress box are gone
    EXPECT_EQ(program.View().first, 1);
  });
  backend.Char('T').Type("out.asc").Char(13).AfterTicks(20).Click(25, 26);  // a click on A opens the prompt too
  backend.Then([&](Machine& m) { EXPECT_EQ(testing::RowText(m.Video(), 10, 11, 11), "\xB0"); });
  backend.Key(KeyForChar(27)).Char('x');
  auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  // Colour code 1Fh is bright white on blue, hence 1, 37 and 44 in the escape sequence; the plain
  // export drops it, and @POFF@ passes through both as text.
  EXPECT_EQ(Slurp("OUT.ANS"), "\x1b[1;37;44mHi @POFF@\r\nplain\r\n");
  EXPECT_EQ(Slurp("OUT.ASC"), "Hi @POFF@\r\nplain\r\n");
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

TEST_F(ExportKeysTest, CShowsThePanelAndItsRepairLeavesTheViewAsLoaded) {
  dir.Write("DOC", "one\r\ntwo");
  VideoPage before;
  backend.Then([&](Machine& m) { before = m.Video(); });
  backend.Char('c').Then([&](Machine& m) {
    EXPECT_EQ(testing::RowText(m.Video(), 6, 20, 38), "Selected file    : ");
    EXPECT_EQ(testing::RowText(m.Video(), 20, 14, 23), "Add an EOF");
  });
  backend.Char(13).Then([&](Machine& m) {  // the first button adds the mark
    EXPECT_EQ(testing::RowText(m.Video(), 20, 14, 23), "Remove EOF");
  });
  backend.Key(KeyForChar(27)).Then([&](Machine& m) {
    EXPECT_EQ(m.Video(), before);
    EXPECT_EQ(program.Doc().LineCount(), 2);  // not reloaded
  });
  Run("DOC");
  // Only the file on disk gains the 1Ah; the loaded document keeps its two lines.
  EXPECT_EQ(Slurp("DOC"), "one\r\ntwo\x1a");
}

}  // namespace
}  // namespace tavix
