// The file dialog through the real terminal: opened by a command line without a single file
// and by D, driven by keys and by the mouse.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/tavix_session.h"

namespace e2e {
namespace {

TEST(Dialog, ANameTypedInTheDialogIsShown) {
  TempDir dir;
  dir.Write("first.pcb", CrLf({"@X1Ethe first file"}));
  dir.Write("Long Second Name.pcb", CrLf({"@X4Fthe second file"}));
  PtyTerminal t(TavixLaunch(dir, {"*.pcb"}));
  ASSERT_TRUE(t.WaitForText(8, U"Files"));
  EXPECT_TRUE(t.WaitForText(4, U"*.PCB"));
  // Names show as DOS names: the long one as its alias.
  EXPECT_TRUE(t.WaitFor([&] { return t.ScreenHas(U"FIRST.PCB") && t.ScreenHas(U"LONGSE~1.PCB"); }));
  t.Send("longse~1.pcb\r");
  ASSERT_TRUE(t.WaitForText(2, U"the second file"));
  EXPECT_NE(t.Row(1).find(U"\\LONGSE~1.PCB"), std::u32string::npos);
  EXPECT_EQ(PcAttr(t.At(2, 1)), 0x4F);
  t.Send("x");
  auto status = t.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(RestoreProblems(t), "");
}

TEST(Dialog, DThenAClickedFileAndEscCancels) {
  TempDir dir;
  dir.Write("one.pcb", CrLf({"one"}));
  dir.Write("two.pcb", CrLf({"two"}));
  PtyTerminal t(TavixLaunch(dir, {"one.pcb"}));
  ASSERT_TRUE(t.WaitForText(2, U"one"));
  t.Send("d");
  ASSERT_TRUE(t.WaitForText(8, U"Files"));
  EXPECT_TRUE(t.WaitForText(4, U"ONE.PCB"));  // the dialog starts with the name shown last
  t.Send("*.pcb\r");                          // a pattern rescans instead of accepting
  // The names fill the Files box column by column: ONE.PCB on row 10, TWO.PCB below it.
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(11).find(U"TWO.PCB") != std::u32string::npos; }));
  // A click on a name opens the list and highlights it; a second click on it chooses it.
  const int col = static_cast<int>(t.Row(11).find(U"TWO.PCB")) + 1;
  t.Click(col, 11);
  // The pointer stays on the clicked cell; the rest of the name shows the highlight.
  ASSERT_TRUE(t.WaitFor([&] { return PcAttr(t.At(11, col + 1)) == 0x1E; })) << PcAttr(t.At(11, col + 1));
  t.Click(col, 11);
  ASSERT_TRUE(t.WaitForText(2, U"two"));
  t.Send("d");
  ASSERT_TRUE(t.WaitForText(8, U"Files"));
  t.Send("\x1b");
  auto status = t.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(RestoreProblems(t), "");
}

}  // namespace
}  // namespace e2e
