// The commands that write files, driven through the real terminal: A and T, and the repairs
// of the C panel, checked byte for byte against conversions written here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tavix_session.h"

namespace e2e {
namespace {

int Hex(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

// An export as its file format says: each line's codes turned into SGR (or dropped), CR LF
// after every line. The SGR leaves the terminal with the code's blink and intensity, and the
// terminal's blink carries over from line to line. `lines` are the document's lines as
// written by the test.
std::string Expected(const std::vector<std::string>& lines, bool ansi) {
  static const char* kColour = "04261537";
  std::string out;
  bool blinking = false;
  for (const std::string& line : lines) {
    std::size_t i = 0;
    while (i < line.size()) {
      if (line.compare(i, 2, "@X") != 0) {
        out += line[i++];
        continue;
      }
      const char bc = i + 2 < line.size() ? line[i + 2] : '0';
      const char fc = i + 3 < line.size() ? line[i + 3] : '0';
      const int b = Hex(bc), f = Hex(fc);
      if (b < 0 || f < 0) {
        out += line[i++];
        continue;
      }
      if (ansi) {
        const std::string head =
            b >= 8 ? (f >= 8 ? "5;1" : "0;5") : (blinking ? "0;" : "") + std::string(f >= 8 ? "1" : "0");
        out += "\x1b[" + head + ";3" + kColour[f & 7] + ";4" + kColour[b & 7] + "m";
        blinking = b >= 8;
      }
      i += 4;
    }
    out += "\r\n";
  }
  return out;
}

const std::vector<std::string> kLines = {"@X1FWhite on blue @X8EBlinking@X07 back",
                                         "plain @POFF@ macros stay",
                                         "@x1F @X1f @XZZ not codes",
                                         "@X8F@X9Eboth blink",
                                         "@X1Fafter a blinking line",
                                         "@X87blinks, @XZZ@X0Eends",
                                         "ends in @X4"};

TEST(Commands, AAndTWriteWhatTheFormatSays) {
  TempDir dir;
  dir.Write("doc.pcb", CrLf(kLines));
  auto t = StartViewing(TavixLaunch(dir, {"doc.pcb"}), static_cast<int>(kLines.size()));
  struct Case {
    const char* key;
    const char* name;
    bool ansi;
  } cases[] = {{"a", "out.ans", true}, {"t", "out.asc", false}};
  for (const Case& c : cases) {
    t->Send(c.key);
    ASSERT_TRUE(t->WaitFor([&] { return t->ScreenHas(U"File specification for"); }));
    t->Send(std::string(c.name) + "\r");
    ASSERT_TRUE(t->WaitFor([&] { return !t->ScreenHas(U"File specification for"); }));
    std::string upper = c.name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string path = dir.Path() + "/" + upper, expected = Expected(kLines, c.ansi);
    t->WaitFor([&] { return Slurp(path) == expected; });
    EXPECT_EQ(Slurp(path), expected) << c.name;
  }
  // An existing name is refused with the notice and never overwritten.
  t->Send("a");
  ASSERT_TRUE(t->WaitFor([&] { return t->ScreenHas(U"File specification for"); }));
  t->Send("doc.pcb\r");
  EXPECT_TRUE(t->WaitFor([&] { return t->ScreenHas(U"File Already Exists."); }));
  t->Send("\x1b");
  EXPECT_TRUE(t->WaitFor([&] { return !t->ScreenHas(U"File Already Exists."); }));
  t->Send("\x1b");
  EXPECT_TRUE(t->WaitFor([&] { return !t->ScreenHas(U"File specification for"); }));
  EXPECT_EQ(Slurp(dir.Path() + "/doc.pcb"), CrLf(kLines));
  t->Send("x");
  EXPECT_TRUE(t->WaitExit().has_value());
  EXPECT_EQ(RestoreProblems(*t), "");
}

TEST(Commands, TheRepairsChangeOnlyTheEnding) {
  TempDir dir;
  const std::string body = "one\r\ntwo";
  dir.Write("doc.pcb", body);
  auto t = StartViewing(TavixLaunch(dir, {"doc.pcb"}), 2);
  struct Step {
    const char* keys;  // Enter presses the focused button; Tab moves to the next
    const char* label;
    std::string after;
  } steps[] = {
      {"\r", "Remove EOF", body + "\x1a"},
      {"\t\r", "Remove CR/LF", body + "\r\n\x1a"},
      {"\t\r", "Insert CR/LF", body + "\x1a"},
      {"\r", "Add an EOF", body},
  };
  t->Send("c");
  ASSERT_TRUE(t->WaitFor([&] { return t->ScreenHas(U"Add an EOF"); }));
  for (const Step& s : steps) {
    t->Send(s.keys);
    std::u32string label(s.label, s.label + std::string(s.label).size());
    ASSERT_TRUE(t->WaitFor([&] { return t->ScreenHas(label); })) << s.label;
    t->WaitFor([&] { return Slurp(dir.Path() + "/doc.pcb") == s.after; });
    EXPECT_EQ(Slurp(dir.Path() + "/doc.pcb"), s.after) << s.label;
  }
  t->Send("\x1b");
  EXPECT_TRUE(t->WaitFor([&] { return !t->ScreenHas(U"Add an EOF") && !t->ScreenHas(U"Remove EOF"); }));
  t->Send("x");
  EXPECT_TRUE(t->WaitExit().has_value());
}

}  // namespace
}  // namespace e2e
