#include "dialects/detect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialects/dialect_files.h"
#include "support/canvas_picture.h"
#include "support/case_name.h"
#include "support/corpus.h"
#include "support/sauce_hints.h"

namespace tavix {
namespace {

using namespace std::string_view_literals;
using testing::ReadBytes;

TEST(DetectTest, SauceTypesNameTheirDialects) {
  struct Case {
    int dataType, fileType;
    Dialect dialect;
  } const cases[] = {
      {1, 1, Dialect::kAnsi},   {1, 2, Dialect::kAnsi}, {1, 4, Dialect::kPcboard},
      {1, 5, Dialect::kAvatar}, {5, 80, Dialect::kBin}, {6, 0, Dialect::kXbin},
  };
  for (const Case& c : cases) {
    // The content says otherwise; SAUCE wins.
    const Detection d = DetectDialect("|07\x01n", {true, c.dataType, c.fileType, 0, 0});
    EXPECT_EQ(d.dialect, c.dialect) << c.dataType << "/" << c.fileType;
    EXPECT_EQ(d.reason, "SAUCE " + std::to_string(c.dataType) + "/" + std::to_string(c.fileType));
  }
  // ASCII, and types no dialect claims, leave it to the content.
  EXPECT_EQ(DetectDialect("\x01n\x01h\x01gHi", {true, 1, 0, 0, 0}).dialect, Dialect::kCtrlA);
  EXPECT_EQ(DetectDialect("\x01n\x01h\x01gHi", {true, 3, 0, 0, 0}).dialect, Dialect::kCtrlA);
}

TEST(DetectTest, TheContentThatExplainsTheMostWins) {
  struct Case {
    const char* name;
    std::string_view content;
    Dialect dialect;
    std::string_view reason;
  } const cases[] = {
      {"NoCodes", "Hello, world.\r\n", Dialect::kPcboard, "no codes"},
      {"PcboardCodes", "@X1FHello @X07world", Dialect::kPcboard, "2 @X codes"},
      {"Ansi", "\x1b[1;33mHi\x1b[0m\x1b[2J", Dialect::kAnsi, "3 ANSI sequences, no @X codes"},
      {"AGVariantIsPcboard", "\x1b[2J@X1FHi\x1b[5;1H", Dialect::kPcboard, "1 @X code and 2 ANSI sequences"},
      {"Wildcat", "@0F@Hi @1E@there", Dialect::kWildcat, "2 Wildcat! codes"},
      {"Telegard", "`0EHi `1Fthere", Dialect::kTelegard, "2 Telegard codes"},
      {"Pipe", "|07Hi |15there |CL", Dialect::kPipe, "3 pipe codes"},
      {"Celerity", "|kHi |Wthere |S|b |w", Dialect::kCelerity, "5 Celerity codes"},
      {"Wwiv",
       "\x03"
       "1Hi \x03"
       "2there",
       Dialect::kWwiv, "2 heart codes"},
      {"CtrlA", "\x01n\x01hHi", Dialect::kCtrlA, "2 Ctrl-A codes"},
      {"Avatar", "\x16\x01\x0fHi\x19 \x05", Dialect::kAvatar, "2 Avatar codes"},
      {"Xbin", "XBIN\x1a\x50\x00\x01\x00\x10\x00"sv, Dialect::kXbin, "1 XBin header"},
      // Prose with the leads of codes in it.
      {"AStrayPipe", "Use a|b or cat x | less, or |07 in a table |3|\r\n", Dialect::kPcboard, "no codes"},
      {"AStrayAt", "Mail joe@bbs.com or @0F, not @X or @X1\r\n", Dialect::kPcboard, "no codes"},
      {"OneDigitPairIsChance", "Press |12 now", Dialect::kPcboard, "no codes"},
      {"CodesAfterTheEndMark", "Hi\x1a\x1b[1m\x1b[2J", Dialect::kPcboard, "no codes"},
  };
  for (const Case& c : cases) {
    const Detection d = DetectDialect(c.content);
    EXPECT_EQ(InfoOf(d.dialect).name, InfoOf(c.dialect).name) << c.name;
    EXPECT_EQ(d.reason, c.reason) << c.name;
  }
}

// Each number in a reason times n.
std::string Scaled(std::string_view reason, long n) {
  std::string out;
  for (std::size_t i = 0; i < reason.size();) {
    std::size_t j = i;
    while (j < reason.size() && reason[j] >= '0' && reason[j] <= '9') ++j;
    if (j == i) {
      out += reason[i++];
      continue;
    }
    out += std::to_string(std::stol(std::string(reason.substr(i, j - i))) * n);
    i = j;
  }
  return out;
}

TEST(DetectTest, ALargeContentIsScoredInPiecesAsAWhole) {
  // Units of odd lengths, repeated over several megabytes, put their codes across the ends of
  // the pieces the scan reads at every offset.
  const std::string_view units[] = {
      "@X1FHello @X07world\r\n",
      "\x1b[1;33mHi\x1b[0m\x1b[2J\r\n",
      "\x1b[2J@X1FHi@X07\x1b[5;1H\r\n",
      "@0F@Hi @1E@there\r\n",
      "`0EHi `1Fthere\r\n",
      "|07Hi |15there |CL\r\n",
      "|kHi |Wthere |S|b |w\r\n",
      "\x01n\x01hHi\r\n",
      "\x16\x01\x0fHi\x19 \x05\x16\x01\x0f\r\n",
  };
  for (std::string_view u : units) {
    const std::string unit = std::string(u) + (u.size() % 2 == 0 ? " " : "");
    const Detection one = DetectDialect(unit);
    const long n = (5L << 20) / static_cast<long>(unit.size());
    std::string whole;
    for (long i = 0; i < n; ++i) whole += unit;
    const Detection all = DetectDialect(whole);
    EXPECT_EQ(all.dialect, one.dialect) << unit;
    EXPECT_EQ(all.reason, Scaled(one.reason, n)) << unit;
  }
}

TEST(DetectTest, AnAnsiSequenceRunsOnOverAPiecesEnd) {
  const std::string params = [] {
    std::string p;
    for (int i = 0; i < 3000; ++i) p += "1;";
    return p;
  }();
  for (const std::size_t before : {(1u << 20) - 1, (1u << 20) - 2, (1u << 20) - 40, (2u << 20) - 5000}) {
    const std::string content = std::string(before, 'a') + "\x1b[" + params + "mHi\x1b[1m" + std::string(2u << 20, 'b');
    EXPECT_EQ(DetectDialect(content).reason, "2 ANSI sequences, no @X codes") << before;
    // Unfinished at the end of the text, it is none.
    const std::string open = std::string(before, 'a') + "\x1b[1m\x1b[0m\x1b[" + params;
    EXPECT_EQ(DetectDialect(open).reason, "2 ANSI sequences, no @X codes") << before;
  }
  // Codes after the end mark are no part of the text, however far on it comes.
  const std::string marked = std::string(3u << 20, 'a') + "@X1F@X07\x1a" + "\x1b[1m\x1b[2J\x1b[0m";
  EXPECT_EQ(DetectDialect(marked).reason, "2 @X codes");
}

TEST(DetectTest, BinaryTextIsCountedTheSameInPieces) {
  std::string bin;
  for (int i = 0; i < 150; ++i)
    bin += std::string(1, "\xdb\xb0 Ab"[i % 5]) + std::string(1, "\x07\x0f\x1f\x01\x4e"[i % 5]);
  const Evidence whole = ScoreBin(bin);
  ASSERT_GT(whole.score, 0);
  for (std::size_t a = 0; a <= bin.size(); a += 7)
    for (std::size_t b = a; b <= bin.size(); b += 13) {
      BinCount count;
      count.Feed(std::string_view(bin).substr(0, a));
      count.Feed(std::string_view(bin).substr(a, b - a));
      count.Feed(std::string_view(bin).substr(b));
      EXPECT_EQ(count.Result().score, whole.score) << a << " " << b;
      EXPECT_EQ(count.Result().codes, whole.codes) << a << " " << b;
    }
}

TEST(DetectTest, BinaryTextHasItsControlsInTheAttributeBytes) {
  std::string bin;
  for (int i = 0; i < 400; ++i)
    bin += std::string(1, "\xdb\xb0 Ab"[i % 5]) + std::string(1, "\x07\x0f\x1f\x01\x4e"[i % 5]);
  EXPECT_EQ(DetectDialect(bin).dialect, Dialect::kBin);
  // The same bytes a byte further on are no BinaryText, and neither is Avatar, whose control
  // bytes fall anywhere.
  EXPECT_NE(DetectDialect("x" + bin).dialect, Dialect::kBin);
}

TEST(DetectTest, NamesAreTheOnesOfFrom) {
  for (std::string_view name : {"pcboard", "ansi", "avatar", "wildcat", "telegard", "pipe", "celerity", "wwiv", "ctrla",
                                "bin", "xbin", "text"}) {
    const DialectInfo* d = DialectNamed(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->name, name);
    EXPECT_EQ(&InfoOf(d->dialect), d);
  }
  EXPECT_EQ(DialectNamed("ANSI"), nullptr);
  EXPECT_EQ(DialectNamed(""), nullptr);
}

TEST(DetectTest, OptionsFollowTheSauceRecord) {
  const DecodeOptions plain = OptionsFor(Dialect::kAnsi, {});
  EXPECT_EQ(plain.width, 80);
  EXPECT_FALSE(plain.ice);
  EXPECT_EQ(OptionsFor(Dialect::kBin, {}).width, 160);
  EXPECT_EQ(OptionsFor(Dialect::kBin, {true, 5, 40, 0, 1}).width, 80);
  EXPECT_TRUE(OptionsFor(Dialect::kBin, {true, 5, 40, 0, 1}).ice);
  const DecodeOptions wide = OptionsFor(Dialect::kAnsi, {true, 1, 1, 130, 0x13});
  EXPECT_EQ(wide.width, 130);
  EXPECT_TRUE(wide.ice);
  // TInfo1 0 means 80; past the widest canvas it is not believed. PCBoard has no flags.
  EXPECT_EQ(OptionsFor(Dialect::kAnsi, {true, 1, 1, 0, 0}).width, 80);
  EXPECT_EQ(OptionsFor(Dialect::kAnsi, {true, 1, 1, 5000, 0}).width, 80);
  EXPECT_FALSE(OptionsFor(Dialect::kPcboard, {true, 1, 4, 80, 1}).ice);
}

// Real files: every PCBoard file of the shared corpus is PCBoard, whatever "@" and "|" its
// prose holds; every file of the dialects' corpus, its SAUCE record taken off, is the
// dialect of its folder.
TEST(DetectTest, TheCorpusFilesAreTheirDialects) {
  if (!testing::HaveCorpus()) GTEST_SKIP() << "no corpus at " << TAVIX_CORPUS_DIR;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TAVIX_CORPUS_DIR)) {
    const Detection d = DetectDialect(testing::SplitSauce(ReadBytes(entry.path())).content);
    EXPECT_EQ(InfoOf(d.dialect).name, "pcboard") << entry.path() << ": " << d.reason;
    ++files;
  }
  EXPECT_GE(files, 20);
}

TEST(DetectTest, TheDialectCorpusFilesAreTheirFoldersDialects) {
  if (!testing::HaveDialectCorpus()) GTEST_SKIP() << "no corpus at " << TAVIX_DIALECT_CORPUS_DIR;
  int files = 0;
  for (const auto& folder : std::filesystem::directory_iterator(TAVIX_DIALECT_CORPUS_DIR)) {
    if (!folder.is_directory()) continue;
    const std::string name = folder.path().filename() == "wwiv-heart" ? "wwiv" : folder.path().filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const testing::SplitFile file = testing::SplitSauce(ReadBytes(entry.path()));
      const Detection bare = DetectDialect(file.content);
      EXPECT_EQ(InfoOf(bare.dialect).name, name) << entry.path() << ": " << bare.reason;
      const Detection withSauce = DetectDialect(file.content, file.sauce);
      EXPECT_EQ(InfoOf(withSauce.dialect).name, name) << entry.path() << ": " << withSauce.reason;
      ++files;
    }
  }
  EXPECT_EQ(files, 29);
}

}  // namespace
}  // namespace tavix
