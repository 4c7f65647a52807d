// The view where a standard stream is no terminal: what stands in for it, and standard input
// viewed in place of a file.
#include "viewer/standard_streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/viewer_fixture.h"
#include "viewer/title_status_bars.h"

namespace tavix {
namespace {

LinuxCommandLine Parsed(const std::vector<std::string>& args) {
  return ParseLinuxCommandLine(args, [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
  });
}

TEST(ChooseStreams, EachCaseOfTheStandardStreams) {
  using K = StreamsChoice;
  using Args = std::vector<std::string>;
  const struct {
    const char* name;
    Args args;
    bool inTerminal, outTerminal;
    K::Kind kind;
    bool keysFromTty;
    Args cat;
  } cases[] = {
      {"both terminals", {"doc"}, true, true, K::kView, false, {}},
      {"the dialog", {}, true, true, K::kView, false, {}},
      {"a file, input redirected", {"doc"}, false, true, K::kView, true, {}},
      {"input redirected", {}, false, true, K::kViewStandardInput, true, {}},
      {"input redirected, named -", {"-", "/M"}, false, true, K::kViewStandardInput, true, {}},
      {"- from the terminal", {"-"}, true, true, K::kRefused, false, {}},
      {"a pipe", {"doc"}, true, false, K::kCat, false, {"--cat", "--", "doc"}},
      {"a pipe, options",
       {"--no-mouse", "-m", "--blink=soft", "--from", "avatar", "--baud=2400", "--no-sauce-hints", "a", "-", "b"},
       true,
       false,
       K::kCat,
       false,
       {"--cat", "-m", "--blink=soft", "--from=avatar", "--baud=2400", "--no-sauce-hints", "--", "a", "-", "b"}},
      {"the DOS switch, a name like an option",
       {"/m", "--", "-x"},
       true,
       false,
       K::kCat,
       false,
       {"--cat", "-m", "--", "-x"}},
      {"no terminal at all", {}, false, false, K::kCat, false, {"--cat", "--", "-"}},
      {"a pipe, no file for the dialog", {}, true, false, K::kRefused, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinuxCommandLine cl = Parsed(c.args);
    ASSERT_EQ(cl.action, LinuxCommandLine::kRun) << cl.error;
    const StreamsChoice choice = ChooseStreams(cl, c.inTerminal, c.outTerminal);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.keysFromTty, c.keysFromTty);
    EXPECT_EQ(choice.catArgs, c.cat);
    EXPECT_EQ(choice.error.empty(), c.kind != K::kRefused) << choice.error;
  }
}

class StandardInputTest : public testing::ViewerFixture {
 protected:
  void Given(std::string_view bytes) {
    StandardInput& in = program.State().standardInput.emplace();
    std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size() + 1]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    in.bytes = {std::move(data), bytes.size()};
    in.details.size = bytes.size();
    in.details.attr = dosattr::kReadOnly;
  }
  static std::string Title(std::string_view name) {
    std::string title = TitleText() + std::string(name);
    title.resize(80, ' ');
    return title;
  }
  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// Viewed as a file named on the command line is, named (STDIN); whatever the command tail
// names, and a file that bears that name, are not read.
TEST_F(StandardInputTest, IsViewedUnderItsOwnName) {
  dir.Write("(STDIN)", "the file of that name\r\n");
  dir.Write("DOC", "the file named\r\n");
  Given("@X1Ffirst line\r\nsecond line\r\n");
  backend.Then([&](Machine&) {
    EXPECT_EQ(Row(1), Title("(STDIN)"));
    EXPECT_EQ(Row(2, 1, 10), "first line");
    EXPECT_EQ(Attr(2, 1), 0x1F);
    EXPECT_EQ(Row(3, 1, 11), "second line");
    EXPECT_EQ(Row(25, 60, 80), "Line     2 of     2  ");
  });
  backend.Char('x');
  const auto end = Run("DOC");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  EXPECT_TRUE(program.State().direct);
}

// Empty, it fails to load as an empty file named on the command line does.
TEST_F(StandardInputTest, EmptyIsAnEmptyFile) {
  Given("");
  const auto end = Run("");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 1);
  EXPECT_EQ(Row(end->keepFirst), Title("(STDIN)"));
  EXPECT_EQ(Row(end->keepLast, 10, 23), "File is empty!");
}

// An export writes a file of its own from it; D's dialog starts where the program started,
// and the file chosen there is a file like any other, its repairs offered again.
TEST_F(StandardInputTest, ExportsAndTheDialogWork) {
  dir.Write("OTHER", "the other file");
  Given("@X1Fcoloured\r\n");
  backend.Char('a').Type("out.ans").Char(13);
  backend.Char('d').Type("other").Char(13).Then([&](Machine&) {
    EXPECT_EQ(Row(2, 1, 14), "the other file");
    EXPECT_FALSE(program.State().standardInput.has_value());
  });
  backend.Char('c').AfterTicks(3).Then([&](Machine&) {
    EXPECT_EQ(Row(6, 39, 50), "       OTHER");
    EXPECT_NE(Row(20).find("EOF"), std::string::npos) << Row(20);
  });
  Run("");
  EXPECT_EQ(Contents("OUT.ANS"), "\x1b[1;37;44mcoloured\r\n");
}

}  // namespace
}  // namespace tavix
