#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/title_text.h"
#include "support/viewer_fixture.h"
#include "viewer/linux_command_line.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

const std::string kTitle = testing::ExpectedTitleText();

// The viewer started as main starts it: the Linux arguments turned into its command tail.
class NamedFileTest : public testing::ViewerFixture {
 protected:
  LinuxCommandLine Parse(const std::vector<std::string>& args) {
    const LinuxCommandLine cl = ParseLinuxCommandLine(
        args,
        [](const std::string& p) {
          struct stat st;
          return ::stat(p.c_str(), &st) == 0;
        },
        [this](const std::string& unixPath, const std::string& typed) { return dos.SpellingFor(unixPath, typed); });
    EXPECT_EQ(cl.action, LinuxCommandLine::kRun) << cl.error;
    return cl;
  }
  std::string TailFor(const std::string& arg) { return Parse({arg}).tail; }
  // The first document row and the name on the title line, once the file is shown.
  std::pair<std::string, std::string> Shown(const std::string& arg) {
    std::pair<std::string, std::string> shown;
    backend.Then([&](Machine&) {
      shown.first = Row(2, 1, 12);
      shown.second = Row(1, 39, 79);
    });
    Run(TailFor(arg));
    shown.first.erase(shown.first.find_last_not_of(' ') + 1);
    shown.second.erase(shown.second.find_last_not_of(' ') + 1);
    return shown;
  }
};

struct NameCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, first line
  std::string arg;
  std::string text;   // what the view shows
  std::string title;  // the name on the title line
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NamedFileCases : public NamedFileTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NamedFileCases, TheFileNamedIsTheFileShown) {
  for (const auto& [path, text] : GetParam().files) dir.Write(path, text);
  const auto [text, title] = Shown(GetParam().arg);
  EXPECT_EQ(text, GetParam().text);
  if (!GetParam().title.empty()) {
    EXPECT_EQ(title, GetParam().title);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedFileCases,
    ::testing::Values(
        NameCase{"LowerCaseTwin", {{"a.pcb", "lower"}, {"A.PCB", "upper"}}, "a.pcb", "lower", "A~1.PCB"},
        NameCase{"UpperCaseTwin", {{"a.pcb", "lower"}, {"A.PCB", "upper"}}, "A.PCB", "upper", "A.PCB"},
        NameCase{"TwinDirectories", {{"sub/f.pcb", "lower"}, {"SUB/f.pcb", "upper"}}, "sub/f.pcb", "lower", ""},
        NameCase{"Backslash", {{"a\\b.pcb", "backslash"}, {"a/b.pcb", "sub"}}, "a\\b.pcb", "backslash", "AB~1.PCB"},
        NameCase{"DosPathWithoutSuchLinuxName", {{"a/b.pcb", "sub"}}, "a\\b.pcb", "sub", "A\\B.PCB"},
        NameCase{
            "Quote", {{"say\"hi\".pcb", "quote"}, {"SAY\"HI\".PCB", "twin"}}, "say\"hi\".pcb", "quote", "SAYHI~2.PCB"},
        NameCase{"Wildcard", {{"x*.pcb", "star"}, {"xy.pcb", "other"}}, "x*.pcb", "star", "X~1.PCB"},
        NameCase{"TrailingSpace", {{"x.pcb ", "spaced"}, {"x.pcb", "plain"}}, "x.pcb ", "spaced", "X~1.PCB"},
        NameCase{"LongNameAsTyped", {{"New User File.pcb", "long"}}, "New User File.pcb", "long", "NEW USER FILE.PCB"},
        NameCase{"OtherCaseFoundWithoutTwin", {{"WELCOME", "upper"}}, "welcome", "upper", "WELCOME"},
        // U+12554, whose low 16 bits are the double frame's corner
        NameCase{
            "BeyondTheBasicPlane", {{"\xF0\x92\x95\x94.pcb", "astral"}}, "\xF0\x92\x95\x94.pcb", "astral", "?.PCB"}),
    testing::CaseName());

// The title shows the twin directory's alias on the way, after the absolute path to it.
TEST_F(NamedFileTest, ATwinDirectoryIsReachedThroughItsAlias) {
  dir.Write("sub/f.pcb", "lower");
  dir.Write("SUB/f.pcb", "upper");
  const std::string tail = TailFor("sub/f.pcb");
  EXPECT_EQ(tail.substr(tail.size() - 12), "\\SUB~1\\F.PCB");
}

TEST_F(NamedFileTest, TheInformationPanelRepairsTheTwinNamed) {
  dir.Write("a.pcb", "lower");
  dir.Write("A.PCB", "upper");
  backend.Char('C').Char(13).Char(27);  // Add an EOF, then leave the panel
  Run(TailFor("a.pcb"));
  EXPECT_EQ(testing::ReadFile("a.pcb"), "lower\x1A");
  EXPECT_EQ(testing::ReadFile("A.PCB"), "upper");
}

TEST_F(NamedFileTest, TheDialogListsBothTwinsAndOpensTheOneChosen) {
  dir.Write("a.pcb", "lower");
  dir.Write("A.PCB", "upper");
  for (const auto& [typed, text] : {std::pair{"A~1.PCB", "lower"}, std::pair{"A.PCB", "upper"}}) {
    ScriptedBackend script;
    Machine m{script, dos};
    Console c{m};
    Tavix viewer{c};
    std::string files, shown;
    script.Then([&](Machine& at) {
      for (int r = 1; r <= 25; ++r) files += testing::RowText(at.Video(), r, 1, 80) + "\n";
    });
    script.Type(typed).Char(13);
    script.Then([&](Machine& at) { shown = testing::RowText(at.Video(), 2, 1, 5); });
    try {
      viewer.Run("");
    } catch (const ScriptEnded&) {}
    EXPECT_NE(files.find("A.PCB"), std::string::npos) << files;
    EXPECT_NE(files.find("A~1.PCB"), std::string::npos) << files;
    EXPECT_EQ(shown, text) << typed;
  }
}

TEST_F(NamedFileTest, EachOfSeveralFilesIsTheFileNamed) {
  dir.Write("first", "first");
  dir.Write("a.pcb", "lower");
  dir.Write("A.PCB", "upper");
  std::vector<std::string> shown;
  const auto see = [&](Machine&) { shown.push_back(Row(2, 1, 5)); };
  backend.Then(see).Char(']').Then(see).Char(']').Then(see);
  const LinuxCommandLine cl = Parse({"first", "a.pcb", "A.PCB"});
  Run(cl.tail, cl.more);
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "lower", "upper"}));
}

// A UTF-8 name shows in code page 437 and opens under its real name.
TEST_F(NamedFileTest, AUtf8NameShowsInCodePage437) {
  dir.Write("caf\xC3\xA9.pcb", "accent");
  const auto [text, title] = Shown("caf\xC3\xA9.pcb");
  EXPECT_EQ(text, "accent");
  EXPECT_EQ(title, "CAF\x90.PCB");
}

TEST(TitleNameTest, CodePage437CapitalsWhereThereAreAndQuestionMarksForTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"CAF\xC3\xA9.PCB", "CAF\x90.PCB"},            // é: É
      {"\xC3\xBC\xC3\xB1\xC3\xA7", "\x9A\xA5\x80"},  // ü ñ ç: Ü Ñ Ç
      {"\xC3\xA0\xC3\x9F", "\x85\xE1"},              // à and ß have no capital there: kept
      {"\xCF\x83\xCE\xB1", "\xE4\xE0"},              // σ: Σ; α stays α
      {"\xE6\x97\xA5\xE6\x9C\xAC.PCB", "??.PCB"},    // not in the code page
      {"A\xFF"
       "B\xC3",
       "A?B?"},                 // not UTF-8
      {"\xED\xA0\x80", "???"},  // an encoded surrogate: three bytes not UTF-8
      // beyond U+FFFF, never taken by their low 16 bits (U+2554, A, é)
      {"\xF0\x92\x95\x94\xF0\x90\x81\x81\xF0\x90\x83\xA9", "???"},
      {"C:\\BBS\\WELCOME", "C:\\BBS\\WELCOME"},
  };
  for (const auto& [utf8, shown] : cases) EXPECT_EQ(TitleName(utf8), shown) << utf8;
}

}  // namespace
}  // namespace tavix
