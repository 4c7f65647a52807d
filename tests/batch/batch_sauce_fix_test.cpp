// --fix sauce mends a broken record where that needs no guess, and --sauce-set writes or
// changes one; either way the text stays byte for byte and the file is replaced only whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "batch/batch_test_support.h"
#include "support/sauce_fixture.h"
#include "text/sauce_fields.h"

namespace tavix {
namespace {

using testing::Slurp;
using testing::TempDir;

// The record at the end of `bytes`, as --info reads it.
SauceFields RecordOf(const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const SauceSpan span = FindSauce({data, bytes.size()}, bytes.size());
  if (!span.found) return {};
  return SauceFieldsOf(std::string_view(bytes).substr(span.markAt), span.markAt);
}

// testing::SauceTail with FileSize `size` and its record changed by `patch`.
std::string Tail(int comments, std::uint32_t size, void (*patch)(std::string&) = nullptr) {
  std::string tail = testing::SauceTail(comments);
  std::string record = tail.substr(tail.size() - kSauceRecordSize);
  for (int i = 0; i < 4; ++i) record[90 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
  if (patch) patch(record);
  return tail.substr(0, tail.size() - kSauceRecordSize) + record;
}

TEST(BatchFixSauce, MendsWhatNeedsNoGuessAndKeepsTheText) {
  const std::string text = "\x1b[31mart\r\n";  // 10 bytes
  struct Case {
    const char* name;
    std::string before;
    std::string said;  // what the line says after the name
  } cases[] = {
      {"no mark", text + Tail(1, 10).substr(1), "mended the SAUCE record: put the 1Ah before it"},
      {"FileSize", text + Tail(0, 3), "mended the SAUCE record: FileSize 3 to 10"},
      {"a count without its block", text + Tail(0, 10, [](std::string& r) { r[104] = 4; }),
       "mended the SAUCE record: comment count 4 to 0"},
      {"all three", text + Tail(2, 0, [](std::string& r) { r[104] = 7; }).substr(1),
       "mended the SAUCE record: put the 1Ah before it, comment count 7 to 2, FileSize 0 to 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("art.ans", c.before);
    const auto dry = testing::Run({"--fix", "sauce", "--dry-run", "art.ans"});
    EXPECT_EQ(dry.out, "art.ans: would " + std::string(c.said).replace(0, 6, "mend") + "\n");
    EXPECT_EQ(Slurp("art.ans"), c.before);
    const auto run = testing::Run({"--fix", "sauce", "art.ans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "art.ans: " + std::string(c.said) + "\n");
    const std::string after = Slurp("art.ans");
    EXPECT_EQ(after.substr(0, text.size() + 1), text + "\x1a");
    const SauceFields f = RecordOf(after);
    EXPECT_EQ(f.problems, std::vector<std::string>{});
    EXPECT_EQ(f.title, "Title \x1a\r\n");
    EXPECT_EQ(testing::Run({"--fix", "sauce", "art.ans"}).out,
              "art.ans: nothing to do: the SAUCE record needs no mending\n");
  }
}

// What it cannot mend without a guess is said and left; a file without a record is left.
TEST(BatchFixSauce, SaysWhatItLeaves) {
  TempDir dir;
  const std::string bad = "art" + Tail(0, 3, [](std::string& r) { std::string("19941399").copy(&r[82], 8); });
  dir.Write("date.ans", bad);
  dir.Write("none.ans", "art\x1a");
  const auto run = testing::Run({"--fix", "sauce", "date.ans", "none.ans"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "date.ans: nothing to do: the SAUCE record needs no mending (left as it is: the date \"19941399\" is "
            "not a date)\n"
            "none.ans: nothing to do: has no SAUCE record\n");
  EXPECT_EQ(Slurp("date.ans"), bad);
  EXPECT_EQ(Slurp("none.ans"), "art\x1a");
}

// A new record takes the place of the marks that ended the text, with the type, width and
// rows of what the file draws; an existing one changes only in what is set.
TEST(BatchSauceSet, WritesANewRecordOrChangesOne) {
  TempDir dir;
  dir.Write("art.ans", "\x1b[31mart\r\nmore\r\n\x1a\x1a");
  const auto run = testing::Run({"--sauce-set", "title=Caf\xC3\xA9 \xE2\x98\xBA", "--sauce-set=date=2027-01-03",
                                 "--sauce-set", "ice=on", "--sauce-set", "letter-spacing=9", "art.ans"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "art.ans: wrote a new SAUCE record with its title, date, ice, letter spacing\n");
  std::string after = Slurp("art.ans");
  EXPECT_EQ(after.substr(0, 24), "\x1b[31mart\r\nmore\r\n\x1aSAUCE00");
  SauceFields f = RecordOf(after);
  EXPECT_EQ(f.title, "Caf\x82 \x01");
  EXPECT_EQ(f.date, "20270103");
  EXPECT_EQ(f.type, "Character/ANSi");
  EXPECT_EQ(f.width, 80);
  EXPECT_EQ(f.lines, 2);
  EXPECT_EQ(f.flags, (std::vector<std::string>{"iCE colours", "9-pixel letters"}));
  EXPECT_EQ(f.problems, std::vector<std::string>{});

  dir.Write("old.ans", "art" + Tail(2, 3, [](std::string& r) { r[94] = r[95] = 1; }));
  ASSERT_EQ(testing::Run({"--sauce-set", "author=Me", "--sauce-set", "width=132", "old.ans"}).status, 0);
  f = RecordOf(Slurp("old.ans"));
  EXPECT_EQ(f.author, "Me");
  EXPECT_EQ(f.title, "Title \x1a\r\n");
  EXPECT_EQ(f.width, 132);
  EXPECT_EQ(f.comments.size(), 2u);
  EXPECT_EQ(Slurp("old.ans").substr(0, 4), "art\x1a");
  EXPECT_EQ(testing::Run({"--sauce-set", "author=Me", "old.ans"}).out,
            "old.ans: nothing to do: the SAUCE record says so already\n");
}

// What a record cannot take, what is no value, and what is no file to change: each refused,
// the file as it was.
TEST(BatchSauceSet, RefusesWhatDoesNotFit) {
  TempDir dir;
  dir.Write("board.pcb", "@X1Fhi\r\n");
  dir.Write("ro.ans", "art\r\n");
  ::chmod("ro.ans", 0444);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--sauce-set", "ice=on", "board.pcb"},
       1,
       "tavix: board.pcb: ice: a record of Character/PCBoard has no flags\n"},
      {{"--sauce-set", "font=IBM VGA", "board.pcb"},
       1,
       "tavix: board.pcb: font: a record of Character/PCBoard has none\n"},
      {{"--sauce-set", "title=" + std::string(36, 'x'), "board.pcb"},
       1,
       "tavix: board.pcb: title is at most 35 characters\n"},
      {{"--sauce-set", "title=ok", "ro.ans"}, 1, "tavix: ro.ans: Cannot be written (read-only)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const auto run = testing::Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(Slurp("board.pcb"), "@X1Fhi\r\n");
  EXPECT_EQ(Slurp("ro.ans"), "art\r\n");

  const std::pair<std::vector<std::string>, std::string> usage[] = {
      {{"--sauce-set", "colour=red", "a"}, "--sauce-set: unknown field 'colour'"},
      {{"--sauce-set", "date=1994-02-30", "a"}, "--sauce-set date: '1994-02-30' is not a date (YYYY-MM-DD)"},
      {{"--sauce-set", "width=0", "a"}, "--sauce-set width: '0' is no width (1 to 1024)"},
      {{"--sauce-set", "ice=maybe", "a"}, "--sauce-set ice: on or off"},
      {{"--sauce-set", "title=\xE4\xB8\xAD", "a"}, "--sauce-set title: a character code page 437 does not have"},
      {{"--sauce-set", "title", "a"}, "--sauce-set takes FIELD=VALUE"},
      {{"--sauce-set", "title=x", "--fix", "sauce", "a"}, "--sauce-set goes without --fix"},
      {{"--sauce-set", "title=x", "-"}, "--fix mends files in place, not standard input (-)"},
  };
  for (const auto& [args, error] : usage)
    EXPECT_EQ(ParseBatchOptions(args).error.substr(0, error.size()), error) << args[1];
}

}  // namespace
}  // namespace tavix
