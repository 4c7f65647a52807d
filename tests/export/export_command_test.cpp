/*
 * Runs ExportCommand from the name prompt to the finished file or the failure notice, over a
 * loaded document of four lines. The keys are queued on backend before Run, since the command
 * takes the name, and the Esc that closes a notice, from there. After success, Esc or failure
 * alike, the screen must equal the fixture's background page again.
 */
#include "export/export_command.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/program_state.h"
#include "export/export_fixture.h"
#include "export/xtoansi.h"
#include "support/case_name.h"

namespace tavix {
namespace {

class ExportCommandTest : public testing::ExportFixture {
 protected:
  ExportCommandTest() {
    // DOC stays in the directory, so the listings below include it. Its last line has no CR LF,
    // yet both exports end it with one.
    dir.Write("DOC", "@X1FHello @X8Fblink\r\n@POFF@\r\n\r\nend");
    EXPECT_EQ(doc.Load(con.files, "DOC"), 0);
  }
  bool Run(int mode) {
    try {
      ExportCommand(con, state, doc, mode);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
  void ExpectScreenAsBefore() { EXPECT_TRUE(machine.Video() == background); }
  void ExpectNotice(const std::string& first, const std::string& second) {
    // Centred in the 36 columns 34 to 69, an odd space going to the right: the 14 characters of
    // "Path not found" start at 34 + 22 / 2 = 45, the 25 of "The file was not created." at 34 + 11
    // / 2 = 39.
    const int firstCol = 34 + (36 - static_cast<int>(first.size())) / 2;
    const int secondCol = 34 + (36 - static_cast<int>(second.size())) / 2;
    EXPECT_EQ(Row(13, firstCol, firstCol + static_cast<int>(first.size()) - 1), first);
    EXPECT_EQ(Row(14, secondCol, secondCol + static_cast<int>(second.size()) - 1), second);
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 13, firstCol, firstCol + static_cast<int>(first.size()) - 1, 0x4F));
    EXPECT_TRUE(
        testing::RowAttrIs(machine.Video(), 14, secondCol, secondCol + static_cast<int>(second.size()) - 1, 0x4F));
    EXPECT_EQ(Row(11, 33, 33), "\xDA");
    EXPECT_EQ(Attr(12, 34), 0x4E);
  }
  Document doc;
  ProgramState state;
};

TEST_F(ExportCommandTest, AnsiExportLeavesTheViewAsItWas) {
  // The pointer is on beforehand, both in the state and in the mouse; the command turns both off
  // and does not bring them back.
  state.mousePresent = true;
  state.pointerShown = true;
  machine.Mouse().installed = true;
  machine.Mouse().Show();
  backend.Then([&](Machine&) {
    EXPECT_NE(Row(8).find(" File specification for ANSI output "), std::string::npos);
    EXPECT_TRUE(state.commandScreen.has_value());
  });
  backend.Type("out.ans").Char(13);
  ASSERT_TRUE(Run(kExportAnsi));
  // 1F gives bright (1) white (37) on blue (44); in 8F the high bit adds blink (5) and the
  // background becomes black (40).
  EXPECT_EQ(Read("OUT.ANS"), "\x1B[1;37;44mHello \x1B[5;1;37;40mblink\r\n@POFF@\r\n\r\nend\r\n");
  EXPECT_TRUE(Sounded(kTone8));
  ExpectScreenAsBefore();
  EXPECT_FALSE(state.pointerShown);
  EXPECT_FALSE(machine.Mouse().PointerVisible());
  EXPECT_FALSE(state.commandScreen.has_value());
}

TEST_F(ExportCommandTest, AsciiExportUsesItsOwnTitle) {
  backend.Then([&](Machine&) { EXPECT_NE(Row(8).find(" File specification for ASCII output "), std::string::npos); });
  backend.Type("sub.txt").Char(13);
  ASSERT_TRUE(Run(kExportAscii));
  EXPECT_EQ(Read("SUB.TXT"), "Hello blink\r\n@POFF@\r\n\r\nend\r\n");
  ExpectScreenAsBefore();
}

TEST_F(ExportCommandTest, EscWritesNothing) {
  backend.Type("out.ans").Char(27);
  ASSERT_TRUE(Run(kExportAnsi));
  EXPECT_EQ(Entries(), std::vector<std::string>{"DOC"});
  EXPECT_TRUE(backend.Sounds().empty());
  ExpectScreenAsBefore();
  EXPECT_FALSE(state.commandScreen.has_value());
}

TEST_F(ExportCommandTest, SixtyCharacterNameIsCreated) {
  backend.Type(std::string(60, 'q')).Char(13);
  ASSERT_TRUE(Run(kExportAscii));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DOC", std::string(60, 'Q')}));
  ExpectScreenAsBefore();
}

struct FailCase {
  const char* name;
  std::string typed;
  // Both the first line expected in the notice and the value by which the test knows to arm its
  // write fault.
  std::string reason;
  friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
};

class ExportCommandFailures : public ExportCommandTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ExportCommandFailures, ShowTheReasonUntilEscAndLeaveNoFile) {
  dir.MakeDir("SUBDIR");
  // The file has been created by the time its first write fails, so the listing below also proves
  // that it is removed.
  if (GetParam().reason == "Device fault") faulty.FailNth(DosOp::Write, 1, doserr::kFailOnInt24, criterr::kWriteFault);
  backend.Type(GetParam().typed).Char(13).Then([&](Machine&) {
    ExpectNotice(GetParam().reason, "The file was not created.");
    EXPECT_TRUE(Sounded(kTone2));
  });
  backend.Char(13).Char(' ').Then([&](Machine&) { ExpectNotice(GetParam().reason, "The file was not created."); });
  backend.Char(27);
  ASSERT_TRUE(Run(kExportAnsi));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DOC", "SUBDIR"}));
  EXPECT_FALSE(Sounded(kTone8));
  ExpectScreenAsBefore();
}

// The name prompt lets the name of a directory through; it is the export that refuses it.
INSTANTIATE_TEST_SUITE_P(Table, ExportCommandFailures,
                         ::testing::Values(FailCase{"MissingDirectory", "nodir\\x.ans", "Path not found"},
                                           FailCase{"MissingDrive", "q:\\nodir\\x.ans", "Path not found"},
                                           FailCase{"DirectoryName", "subdir", "File already exists"},
                                           FailCase{"WriteFault", "out.ans", "Device fault"}),
                         testing::CaseName());

}  // namespace
}  // namespace tavix
