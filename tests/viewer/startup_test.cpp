/*
 * Starts the viewer on a scripted machine and checks what start-up leaves: the title and status
 * rows, the current directory, and whether a file or the dialog comes up. A test writes its files,
 * queues steps on the backend and then calls Run with a command tail, so checks of the live screen
 * must be queued before Run. The resolving cases share one table of tails.
 */
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/title_text.h"
#include "support/viewer_fixture.h"
#include "viewer/command_tail.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

class StartupTest : public testing::ViewerFixture {};

const std::string kTitle = testing::ExpectedTitleText();

// The file name's place rests on this length: 38 title cells put the name at column 39, where
// later tests read it.
TEST_F(StartupTest, TitleTextIs38Characters) {
  EXPECT_EQ(TitleText(), kTitle);
  EXPECT_EQ(TitleText().size(), 38u);
}

TEST_F(StartupTest, RowsOneAndTwentyFiveCellByCell) {
  dir.Write("WELCOME", "Hello\r\n");
  backend.Then([&](Machine&) {
    std::string row1 = kTitle + "WELCOME";
    row1.resize(80, ' ');
    EXPECT_EQ(Row(1), row1);
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 1, 1, 80, 0x70));

    // The 45 characters are padded to 59, so the 21 that follow run from column 60 to 80; each
    // number sits right-aligned in a field of five.
    std::string row25 = "Command: [_]    (\x18/\x19/\x1E/\x1F/A/C/D/H/M/T/Q/X|Esc)";
    row25.resize(59, ' ');
    row25 += "Line     1 of     1  ";
    EXPECT_EQ(Row(25), row25);
    // Column 11 is the command box: F4h is 74h with the blink bit set, against 70h for the bar.
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(Attr(25, c), c == 11 ? 0xF4 : 0x70) << "column " << c;
  });
  Run("welcome");
}

TEST_F(StartupTest, TitleCutsALongNameSoColumn80StaysBlank) {
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJ";  // 46 characters
  dir.Write(longName, "x");
  backend.Then([&](Machine&) { EXPECT_EQ(Row(1), kTitle + longName.substr(0, 41) + " "); });
  Run(longName);
}

struct ResolveCase {
  const char* name;
  const char* tail;
  const char* loadedFrom;  // the directory (relative to the start) left current, "" for the start
  bool loads;              // whether the file is shown at once
  const char* pattern;     // the name pattern for the dialog
};

class ResolveTest : public StartupTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTest, SettlesDirectoryAndNamePattern) {
  const ResolveCase& c = GetParam();
  dir.Write("WELCOME", "top\r\n");
  dir.Write("GEN/WELCOME", "gen\r\n");
  dir.Write("BBS/GEN/NEWS", "news\r\n");
  dir.Write("BBS/A.TXT", "a\r\n");
  dir.MakeDir("BBS/EMPTY");
  std::filesystem::path seenDir;
  std::string nameBox;
  backend.Then([&](Machine&) {
    seenDir = std::filesystem::current_path();
    // The name box starts at row 4, column 22, so "*.*" is read from columns 22 to 24.
    nameBox = Row(4, 22, 21 + static_cast<int>(std::string(c.pattern).size()));
  });
  auto end = Run(c.tail);
  // An empty result means that the script ran out while the program was still waiting; a value
  // would mean that it had exited.
  EXPECT_FALSE(end.has_value()) << "the view or the dialog should wait for a key";
  // Joining an empty path would add a trailing separator, which lexically_normal keeps, and the
  // comparison would fail.
  const std::filesystem::path want = *c.loadedFrom ? dir.Path() / c.loadedFrom : dir.Path();
  EXPECT_EQ(seenDir.lexically_normal(), want.lexically_normal());
  EXPECT_EQ(program.State().direct, c.loads);
  if (c.loads) {
    EXPECT_EQ(Row(1, 39, 38 + static_cast<int>(std::string(c.tail).size())), ReadCommandTail(c.tail).fileSpec);
  } else {
    EXPECT_EQ(program.State().namePattern, c.pattern);
    EXPECT_EQ(nameBox, c.pattern);  // the dialog opens with it in its name box
  }
}

// A tail that names a directory opens the dialog there with *.*, while a missing directory leaves
// the start directory current but keeps WELCOME as the pattern. Deeper finds upper-case files from
// a lower-case tail.
INSTANTIATE_TEST_SUITE_P(Table, ResolveTest,
                         ::testing::Values(ResolveCase{"Plain", "WELCOME", "", true, "WELCOME"},
                                           ResolveCase{"Relative", "GEN\\WELCOME", "GEN", true, "WELCOME"},
                                           ResolveCase{"Deeper", "bbs\\gen\\news", "BBS/GEN", true, "NEWS"},
                                           ResolveCase{"Nosuch", "NOSUCH", "", false, "NOSUCH"},
                                           ResolveCase{"DirectoryName", "BBS", "BBS", false, "*.*"},
                                           ResolveCase{"TrailingBackslash", "BBS\\", "BBS", false, "*.*"},
                                           ResolveCase{"Wildcard", "BBS\\*.TXT", "BBS", false, "*.TXT"},
                                           ResolveCase{"NoCommandLine", "", "", false, "*.*"},
                                           ResolveCase{"MissingDirectory", "NODIR\\WELCOME", "", false, "WELCOME"}),
                         testing::CaseName());

TEST_F(StartupTest, AbsoluteSpecificationShowsAsTyped) {
  dir.Write("GEN/WELCOME", "gen\r\n");
  const std::string dosDir = "c:\\work\\gen\\welcome";
  backend.Then([&](Machine&) {
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / "GEN");
    EXPECT_EQ(Row(1, 39, 80), "C:\\WORK\\GEN\\WELCOME" + std::string(23, ' '));
  });
  Run(dosDir);
}

TEST_F(StartupTest, MonoSwitchOnlyAsFirstSwitch) {
  dir.Write("WELCOME", "@X1FHi\r\n");
  // M counts only directly after the first slash: /X/M has it second, and in "/ M" a blank comes
  // between.
  struct Case {
    const char* tail;
    bool mono;
  } cases[] = {{"WELCOME /m", true}, {"WELCOME/MONO", true}, {"WELCOME/X/M", false}, {"WELCOME/ M", false}};
  for (const Case& c : cases) {
    // New objects for each tail, so the colour mode left by one run cannot reach the next.
    ScriptedBackend b;
    Machine m{b, dos};
    Console cn{m};
    Tavix t{cn};
    try {
      t.Run(c.tail);
    } catch (const ScriptEnded&) {}
    EXPECT_EQ(t.State().colourMode, !c.mono) << c.tail;
    EXPECT_EQ(m.Video().Attr(2, 1), c.mono ? 0x02 : 0x1F) << c.tail;
  }
}

TEST_F(StartupTest, NoMouseMeansNoPointer) {
  dir.Write("WELCOME", "x\r\n");
  machine.Mouse().installed = false;
  backend.Then([&](Machine& m) { EXPECT_FALSE(m.Mouse().PointerVisible()); });
  Run("WELCOME");
  EXPECT_FALSE(program.State().mousePresent);
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

// Paths longer than DOS allowed are neither cut nor refused when they name a file.
TEST_F(StartupTest, ADeepPathNamedOnTheCommandLineIsShown) {
  const std::string deep = "a-rather-long-directory-name/and-another-long-one/and-a-third-one-too";
  dir.Write(deep + "/Final File Name.pcb", "deep\r\n");
  std::string spec = "C:\\WORK\\" + deep + "\\Final File Name.pcb";
  // A slash starts a switch in a command tail, as in WELCOME/MONO, so each one must become a
  // backslash. The finished path has 97 characters.
  for (char& ch : spec)
    if (ch == '/') ch = '\\';
  ASSERT_GT(spec.size(), 64u);
  backend.Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 4), "deep");
    EXPECT_EQ(std::filesystem::current_path(), dir.Path() / deep);
  });
  EXPECT_FALSE(Run(spec).has_value());
  EXPECT_TRUE(program.State().direct);
}

}  // namespace
}  // namespace tavix
