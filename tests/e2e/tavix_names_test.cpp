// The file named on the command line is the one shown, whatever DOS would make of its name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e/tavix_session.h"

namespace e2e {
namespace {

TEST(Names, TheFileNamedIsShownUnderATitleInCodePage437) {
  struct Case {
    const char* arg;
    const char32_t* text;
    const char32_t* title;
  };
  const Case cases[] = {
      {"a.pcb", U"lower", U"A~1.PCB"},
      {"A.PCB", U"upper", U"A.PCB"},
      {"a\\b.pcb", U"backslash", U"AB~1.PCB"},
      {"caf\xC3\xA9.pcb", U"accent", U"CAF\u00C9.PCB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // Each case gets a fresh directory holding the rival names side by side, each file with its
    // own word, so row 2 tells which one was opened.
    TempDir dir;
    dir.Write("a.pcb", "lower\r\n");
    dir.Write("A.PCB", "upper\r\n");
    dir.Write("a\\b.pcb", "backslash\r\n");
    ::mkdir((dir.Path() + "/a").c_str(), 0755);
    // This is the file that a\b.pcb would reach if the backslash were taken as a DOS separator;
    // row 2 would then read "sub".
    dir.Write("a/b.pcb", "sub\r\n");
    dir.Write("caf\xC3\xA9.pcb", "accent\r\n");
    auto t = StartViewing(TavixLaunch(dir, {c.arg}), 1);
    EXPECT_TRUE(t->WaitForText(2, c.text)) << t->RowUtf8(2);
    // The space after the title keeps A.PCB from matching the start of a longer name.
    EXPECT_NE(t->Row(1).find(std::u32string(U"\u25A0 ") + c.title + U" "), std::u32string::npos) << t->RowUtf8(1);
    t->Send("x");
    ASSERT_TRUE(t->WaitExit().has_value());
  }
}

}  // namespace
}  // namespace e2e
