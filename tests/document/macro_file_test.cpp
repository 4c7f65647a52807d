#include "document/macro_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tavix {
namespace {

TEST(MacroFile, IsFoundAsTheXdgDirectoriesSay) {
  EXPECT_EQ(MacroFilePath("/cfg", "/home/u"), "/cfg/tavix/macros");
  EXPECT_EQ(MacroFilePath("relative", "/home/u"), "/home/u/.config/tavix/macros");  // not absolute: ignored
  EXPECT_EQ(MacroFilePath("", "/home/u"), "/home/u/.config/tavix/macros");
  EXPECT_EQ(MacroFilePath(nullptr, "/home/u"), "/home/u/.config/tavix/macros");
  EXPECT_EQ(MacroFilePath(nullptr, ""), "");
  EXPECT_EQ(MacroFilePath(nullptr, nullptr), "");
}

// A file that is not there gives no values; one that cannot be read, or a bad line, is named.
TEST(MacroFile, IsReadOrNamedWithWhatIsWrong) {
  testing::TempDir dir;
  const std::string good = dir.Write("good", "# mine\nsysdate=01-02-27\n").string();
  MacroValues values;
  EXPECT_EQ(ReadMacroFile(good, values), "");
  EXPECT_EQ(values, (MacroValues{{"@SYSDATE@", "01-02-27"}}));
  values.clear();
  EXPECT_EQ(ReadMacroFile((dir.Path() / "none").string(), values), "");
  EXPECT_TRUE(values.empty());
  const std::string bad = dir.Write("bad", "SYSTIME=9:30\nSYSTIME 10:00\n").string();
  EXPECT_EQ(ReadMacroFile(bad, values), bad + ":2: not NAME=VALUE: 'SYSTIME 10:00'");
  dir.MakeDir("folder");
  EXPECT_EQ(ReadMacroFile((dir.Path() / "folder").string(), values),
            (dir.Path() / "folder").string() + ": Is a directory");
  EXPECT_EQ(ReadMacroFile(good + "/below", values), good + "/below: Not a directory");
  const std::string big = dir.Write("big", std::string(65 * 1024, '#')).string();
  EXPECT_EQ(ReadMacroFile(big, values), big + ": more than 64 KiB");
  if (::geteuid() != 0) {  // root reads it anyway
    ASSERT_EQ(::chmod(good.c_str(), 0), 0);
    EXPECT_EQ(ReadMacroFile(good, values), good + ": Permission denied");
  }
}

}  // namespace
}  // namespace tavix
