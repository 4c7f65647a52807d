// A record's fields and what is wrong with it, for records whole and broken in each way
// records in the wild are: where the text ends and what the checker says.
#include "text/sauce_fields.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavix {
namespace {

// A file: `text`, then the mark (or not), a comment block of `block` lines, and a record that
// counts `count` lines, changed by `patch` (offsets into the record).
std::string File(const std::string& text, bool mark, int block, int count,
                 const std::function<void(std::string&)>& patch = {}) {
  std::string record = "SAUCE00" + std::string("Title").append(30, ' ') + std::string("Author").append(14, ' ') +
                       std::string("Group").append(15, ' ') + "19940317";
  record.resize(kSauceRecordSize, '\0');
  const std::size_t size = text.size();
  for (int i = 0; i < 4; ++i)
    record[sauce_field::kFileSize + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
  record[sauce_field::kDataType] = 1;
  record[sauce_field::kFileType] = 1;
  record[96] = 80;
  record[98] = 25;
  record[sauce_field::kComments] = static_cast<char>(count);
  if (patch) patch(record);
  std::string out = text + (mark ? "\x1a" : "");
  if (block > 0) out += "COMNT";
  for (int i = 0; i < block; ++i) out += ("comment " + std::to_string(i + 1)).append(54 + (i + 1 < 10 ? 1 : 0), ' ');
  return out + record;
}

SauceFields FieldsOf(const std::string& file) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const SauceSpan span = FindSauce({bytes, file.size()}, file.size());
  EXPECT_TRUE(span.found);
  return SauceFieldsOf(std::string_view(file).substr(span.markAt), span.markAt);
}

TEST(SauceFields, AWholeRecordHasEveryFieldAndNoProblem) {
  const std::string file = File("art\r\n", true, 2, 2, [](std::string& r) {
    r[105] = 1 | 2 << 1 | 1 << 3;  // iCE, 9 pixels, legacy aspect
    std::string("IBM VGA").copy(&r[sauce_field::kFontName], 7);
  });
  const SauceFields f = FieldsOf(file);
  EXPECT_EQ(f.version, "00");
  EXPECT_EQ(f.title, "Title");
  EXPECT_EQ(f.author, "Author");
  EXPECT_EQ(f.group, "Group");
  EXPECT_EQ(f.date, "19940317");
  EXPECT_EQ(f.type, "Character/ANSi");
  EXPECT_EQ(f.width, 80);
  EXPECT_EQ(f.lines, 25);
  EXPECT_EQ(f.flags, (std::vector<std::string>{"iCE colours", "9-pixel letters", "legacy aspect"}));
  EXPECT_EQ(f.font, "IBM VGA");
  EXPECT_EQ(f.comments, (std::vector<std::string>{"comment 1", "comment 2"}));
  EXPECT_EQ(f.fileSize, 5u);
  EXPECT_EQ(f.problems, std::vector<std::string>{});
}

// Each way a record is broken: where the text still ends, and what is said.
TEST(SauceFields, BrokenRecordsAreReadAsFarAsTheyGoAndSaid) {
  struct Case {
    const char* name;
    std::string file;
    std::uint64_t textEnd;
    std::vector<std::string> problems;
    std::size_t comments = 0;
  };
  const Case cases[] = {
      {"no mark", File("art", false, 0, 0), 3, {"no 1Ah before it"}},
      {"no mark before its block", File("art", false, 1, 1), 3, {"no 1Ah before it"}, 1},
      {"a count without its block",
       File("art", true, 0, 3),
       3,
       {"says 3 comment lines, but no COMNT block stands before it"}},
      {"a block the count misses", File("art", true, 2, 0), 3, {"says 0 comment lines; its COMNT block holds 2"}, 2},
      {"a block of another count",
       File("art", false, 2, 5),
       3,
       {"no 1Ah before it", "says 5 comment lines; its COMNT block holds 2"},
       2},
      {"FileSize",
       File("art", true, 0, 0, [](std::string& r) { r[sauce_field::kFileSize] = 9; }),
       3,
       {"FileSize says 9 bytes; the text has 3"}},
      {"version",
       File("art", true, 0, 0, [](std::string& r) { r[6] = '1'; }),
       3,
       {"version 01, where 00 is the only one"}},
      {"date",
       File("art", true, 0, 0, [](std::string& r) { std::string("19940230").copy(&r[82], 8); }),
       3,
       {"the date \"19940230\" is not a date"}},
      {"flags of PCBoard",
       File("art", true, 0, 0, [](std::string& r) { r[95] = 4, r[105] = 1; }),
       3,
       {"TFlags 01h, where Character/PCBoard has none"}},
      {"a font of Avatar",
       File("art", true, 0, 0, [](std::string& r) { r[95] = 5, r[106] = 'x'; }),
       3,
       {"a font name, where Character/Avatar has none"}},
      {"invalid flags",
       File("art", true, 0, 0, [](std::string& r) { r[105] = static_cast<char>(3 << 1 | 3 << 3 | 0x20); }),
       3,
       {"letter spacing 11, which is no value", "aspect ratio 11, which is no value",
        "TFlags 3Eh: bits 5-7 are reserved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.file.data());
    const SauceSpan span = FindSauce({bytes, c.file.size()}, c.file.size());
    ASSERT_TRUE(span.found);
    EXPECT_EQ(span.markAt, c.textEnd);
    const SauceFields f = FieldsOf(c.file);
    EXPECT_EQ(f.problems, c.problems);
    EXPECT_EQ(f.comments.size(), c.comments);
    EXPECT_EQ(f.title, "Title");  // read all the same
  }
}

// What is no record at all: too short, or not "SAUCE" and two digits at the end.
TEST(SauceFields, NoRecord) {
  for (const std::string& file :
       {File("", false, 0, 0), File("art", true, 0, 0, [](std::string& r) { r[5] = 'x'; }), std::string(200, 'x')}) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    EXPECT_FALSE(FindSauce({bytes, file.size()}, file.size()).found);
  }
}

TEST(SauceFields, TypeNamesAndDates) {
  EXPECT_EQ(SauceTypeName(1, 4), "Character/PCBoard");
  EXPECT_EQ(SauceTypeName(1, 40), "Character/FileType 40");
  EXPECT_EQ(SauceTypeName(5, 40), "BinaryText");
  EXPECT_EQ(SauceTypeName(2, 10), "Bitmap/PNG");
  EXPECT_EQ(SauceTypeName(9, 1), "DataType 9/FileType 1");
  for (const char* good : {"19940317", "20000229", "19961231"}) EXPECT_TRUE(IsSauceDate(good)) << good;
  for (const char* bad : {"19000229", "19941301", "19940100", "1994031", "1994-3-1", "00000000"})
    EXPECT_FALSE(IsSauceDate(bad)) << bad;
}

}  // namespace
}  // namespace tavix
