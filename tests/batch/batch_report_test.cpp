#include <gtest/gtest.h>

#include "batch/batch_test_support.h"
#include "support/json_reader.h"
#include "support/sauce_fixture.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;
using testing::Slurp;
using testing::TempDir;

TEST(BatchCat, DrawsAsTheViewerWithColoursMacrosAndTheOverflowMark) {
  TempDir dir;
  dir.Write("doc", "@X1FHi\x1b\r\nA@X4E@POFF@B\r\n" + std::string(80, 'z') + "\r\n\r\n@X");
  auto run = testing::Run({"--cat", "--layout=view", "doc"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\x1b[0;97;44mHi\xE2\x86\x90\x1b[0m\n"  // ESC shows as its glyph
            "\x1b[0;97;44mA\x1b[93;41mB\x1b[0m\n"   // colour carried, macro removed
            "\x1b[0;93;41m" +
                std::string(79, 'z') +
                "\x1b[91;40;5m\xC2\xB1\x1b[0m\n"
                "\n\n\x1b[0m");
  run = testing::Run({"--cat", "--layout=view", "-m", "doc"});
  EXPECT_EQ(run.out.substr(0, 15), "\x1b[0;32;40mHi\xE2\x86\x90");
}

// As a caller's terminal shows it: raw ANSI sequences obeyed, all 80 columns, a long line
// wrapped, a line of exactly 80 characters in one row; in mono coded text is green.
TEST(BatchCat, DrawsAsACallersTerminalShowsIt) {
  TempDir dir;
  dir.Write("doc", "@X1FHi\r\nA@X4E@POFF@B\r\n" + std::string(80, 'z') + "\r\n" + std::string(81, 'y') + "\r\n@X");
  auto run = testing::Run({"--cat", "doc"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\x1b[0;97;44mHi\x1b[0m\n"
            "\x1b[0;97;44mA\x1b[93;41mB\x1b[0m\n"
            "\x1b[0;93;41m" +
                std::string(80, 'z') + "\x1b[0m\n" + "\x1b[0;93;41m" + std::string(80, 'y') + "\x1b[0m\n" +
                "\x1b[0;93;41my\x1b[0m\n"
                "\n\x1b[0m");  // the last line, "@X", is an empty row
  run = testing::Run({"--cat", "-m", "doc"});
  EXPECT_EQ(run.out.substr(0, 16), "\x1b[0;32;40mHi\x1b[0m");
  // A "G" file's sequences are the terminal's: the screen cleared in blue, homed, written on.
  dir.Write("g.pcb", "@X1FHi\x1b[2J\x1b[1Bthere\r\n");
  EXPECT_EQ(testing::Run({"--cat", "g.pcb"}).out, "\x1b[0;97;44m" + std::string(80, ' ') +
                                                      "\x1b[0m\n\x1b[0;97;44mthere" + std::string(75, ' ') +
                                                      "\x1b[0m\n\x1b[0m");
}

// What the view shows of a macro, the values given over its own, --cat and the pictures show
// too, in either layout, and a file drawn whole (with raw ANSI sequences) as well.
TEST(BatchCat, MacrosShowTheValuesGiven) {
  TempDir dir;
  dir.Write("doc", "@SYSDATE@ @SYSTIME@ @DATAPHONE@\r\n");
  dir.Write("g.pcb", "@X07\x1b[31m@SYSDATE@\r\n");
  const Args given = {"--macro", "sysdate=Friday", "--macro", "@SYSTIME@=9:30"};
  const auto run = [&](Args args) {
    args.insert(args.begin() + 1, given.begin(), given.end());
    return testing::Run(args).out;
  };
  EXPECT_EQ(run({"--cat", "doc"}), "\x1b[0;37;40mFriday 9:30 999 555-1212\x1b[0m\n\x1b[0m");
  EXPECT_EQ(run({"--cat", "--layout=view", "doc"}), "\x1b[0;37;40mFriday 9:30 999 555-1212\x1b[0m\n\x1b[0m");
  EXPECT_EQ(run({"--cat", "g.pcb"}), "\x1b[0;31;40mFriday\x1b[0m\n\x1b[0m");
  EXPECT_NE(run({"--html", "doc"}).find("Friday 9:30 999 555-1212"), std::string::npos);
  EXPECT_NE(run({"--html", "--layout=view", "doc"}).find("Friday 9:30 999 555-1212"), std::string::npos);
}

TEST(BatchCat, CodeFFDrawsBlinkingBrightWhiteOnGrey) {
  TempDir dir;
  dir.Write("doc", "@XFFAB\r\nC");
  EXPECT_EQ(testing::Run({"--cat", "doc"}).out, "\x1b[0;97;47;5mAB\x1b[0m\n\x1b[0;97;47;5mC\x1b[0m\n\x1b[0m");
}

TEST(BatchCat, NoByteOfTheFilePassesAsAControlCharacter) {
  TempDir dir;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  dir.Write("doc", all + all);
  const auto run = testing::Run({"--cat", "doc"});
  EXPECT_EQ(run.status, 0);
  for (std::size_t i = 0; i < run.out.size(); ++i) {
    const auto c = static_cast<unsigned char>(run.out[i]);
    if (c == 0x1b)
      EXPECT_EQ(run.out[i + 1], '[');
    else
      EXPECT_TRUE((c >= 32 && c != 127) || c == '\n') << "byte " << int(c) << " at " << i;
  }
}

std::string Padded(std::string text, std::size_t width, char pad) {
  text.resize(width, pad);
  return text;
}

// A file with a SAUCE record after its end-of-file mark: 12 bytes of text and mark, 128 of record.
std::string SaucedFile() {
  const std::string record =
      "SAUCE00" + Padded("Title \"quoted\"\x01", 35, ' ') + Padded("Author\xE9", 20, '\0') + Padded("Group", 20, ' ');
  return "@X1FHello\r\n\x1a" + Padded(record, 128, '\0');
}

TEST(BatchInfo, ReportsThePanelValuesAndSauce) {
  TempDir dir;
  dir.Write("sauced.pcb", SaucedFile());
  dir.Write("plain file", "one\r\ntwo\r\n\x1a");
  std::filesystem::last_write_time("plain file", std::filesystem::file_time_type::clock::now());
  auto run = testing::Run({"--info", "sauced.pcb", "plain file", "gone"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavix: gone: No such file or directory\ntavix: 2 written, 1 failed, 0 skipped\n");
  const std::size_t cut = run.out.find('\n');
  const std::string first = run.out.substr(0, cut), second = run.out.substr(cut + 1);
  EXPECT_EQ(first.substr(0, 22), "sauced.pcb\tsauced.pcb\t");
  // The text before the record ends with CR LF, and the mark is the record's.
  EXPECT_NE(first.find("\t140\tA\tYes\tYes\tTitle \"quoted\"\xE2\x98\xBA\tAuthor\xCE\x98\tGroup"), std::string::npos)
      << first;
  EXPECT_EQ(second.substr(0, 21), "plain file\tplain file") << second;
  EXPECT_NE(second.find("\t11\tA\tYes\tYes\t\t\t\tCR LF\tpcboard\tno codes" + std::string(8, '\t') + "\n"),
            std::string::npos)
      << second;

  run = testing::Run({"--info", "--json", "sauced.pcb", "plain file"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(
                "\"size\":140,\"size_text\":\"140\",\"attributes\":\"A\",\"eof\":true,\"crlf\":true,"
                "\"line_ends\":\"CR LF\",\"lf_lines\":false,\"dialect\":\"pcboard\",\"dialect_reason\":\"1 @X code\","
                "\"sauce\":{\"title\":\"Title \\\"quoted\\\"\xE2\x98\xBA\",\"author\":\"Author\xCE\x98\","
                "\"group\":\"Group\",\"version\":\"00\","),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("{\"file\":\"plain file\",\"name\":\"plain file\""), std::string::npos);
  EXPECT_NE(
      run.out.find("\"eof\":true,\"crlf\":true,\"line_ends\":\"CR "
                   "LF\",\"lf_lines\":false,\"dialect\":\"pcboard\",\"dialect_reason\":\"no codes\",\"sauce\":null}\n"),
      std::string::npos);
}

// A record without its mark is read all the same, and the text ends before it.
TEST(BatchInfo, ASauceRecordWithoutTheMarkBeforeItIsStillOne) {
  TempDir dir;
  std::string f = SaucedFile();
  f.erase(11, 1);
  dir.Write("doc", f);
  const auto run = testing::Run({"--info", "doc"});
  EXPECT_NE(run.out.find("\tNo\tYes\tTitle \"quoted\"\xE2\x98\xBA\tAuthor\xCE\x98\tGroup\tCR LF\tpcboard\t1 @X code"),
            std::string::npos)
      << run.out;
}

// Every field of a record, and what is wrong with it, in both forms; the text before it stays
// the text.
TEST(BatchInfo, ShowsEveryFieldOfTheRecordAndWhatIsWrongWithIt) {
  TempDir dir;
  std::string tail = testing::SauceTail(2).substr(1);  // no mark
  const std::size_t r = tail.size() - 128;
  tail[r + 94] = 1, tail[r + 95] = 1, tail[r + 96] = 80, tail[r + 98] = 25;  // ANSi, 80x25
  tail[r + 90] = 9;                                                          // FileSize 9
  tail[r + 105] = 1 | 2 << 1;                                                // iCE, 9 pixels
  std::string("IBM VGA").copy(&tail[r + 106], 7);
  dir.Write("art.ans", "\x1b[31mart\r\n" + tail);
  const auto run = testing::Run({"--info", "art.ans"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string glyphs = "\xE2\x99\xAA\xE2\x97\x99";  // CR LF in a field of code page 437
  EXPECT_NE(run.out.find("\tNo\tYes\tTitle \xE2\x86\x92" + glyphs +
                         "\tAuthor\tGroup\tCR LF\tansi\tSAUCE 1/1\t19940317\tCharacter/ANSi\t80\t25\t"
                         "iCE colours, 9-pixel letters\tIBM VGA\tcomment" +
                         glyphs + " | comment" + glyphs +
                         "\t"
                         "no 1Ah before it; FileSize says 9 bytes; the text has 10\n"),
            std::string::npos)
      << run.out;
  const auto json = testing::Run({"--info", "--json", "art.ans"});
  const auto values = testing::JsonReader::Object(json.out.substr(0, json.out.size() - 1));
  ASSERT_TRUE(values.has_value()) << json.out;
  const std::map<std::string, std::string> want = {{"eof", "false"},
                                                   {"sauce.version", "00"},
                                                   {"sauce.date", "1994-03-17"},
                                                   {"sauce.type", "Character/ANSi"},
                                                   {"sauce.data_type", "1"},
                                                   {"sauce.file_type", "1"},
                                                   {"sauce.width", "80"},
                                                   {"sauce.lines", "25"},
                                                   {"sauce.tflags", "5"},
                                                   {"sauce.flags", "[2]"},
                                                   {"sauce.flags.1", "9-pixel letters"},
                                                   {"sauce.font", "IBM VGA"},
                                                   {"sauce.comments", "[2]"},
                                                   {"sauce.comments.0", "comment" + glyphs},
                                                   {"sauce.file_size", "9"},
                                                   {"sauce.problems", "[2]"},
                                                   {"sauce.problems.0", "no 1Ah before it"}};
  for (const auto& [path, value] : want) EXPECT_EQ(values->at(path), value) << path;
  EXPECT_EQ(values->at("sauce.font_drawn"), "true");

  // A font the pictures cannot draw in is said to give way to the default.
  std::string("Amiga Topaz 1").copy(&tail[r + 106], 13);
  dir.Write("amiga.ans", "art\r\n" + tail);
  EXPECT_NE(
      testing::Run({"--info", "amiga.ans"}).out.find("\tAmiga Topaz 1 (not here: pictured in the default font)\t"),
      std::string::npos);
  const auto amiga = testing::Run({"--info", "--json", "amiga.ans"});
  EXPECT_NE(amiga.out.find("\"font\":\"Amiga Topaz 1\",\"font_drawn\":false"), std::string::npos) << amiga.out;
}

// Each flag in its own column, in the text form and in JSON alike.
TEST(BatchInfo, TheEndOfFileAndCrLfFlagsEachInTheirPlace) {
  struct Case {
    const char* bytes;
    bool eof, crLf;
  };
  const Case cases[] = {
      {"text\r\n", false, true}, {"text\x1a", true, false}, {"text\r\n\x1a", true, true}, {"text", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    TempDir dir;
    dir.Write("doc", c.bytes);
    auto run = testing::Run({"--info", "doc"});
    std::vector<std::string> fields;
    for (std::size_t at = 0, tab = 0; tab != std::string::npos; at = tab + 1) {
      tab = run.out.find('\t', at);
      fields.push_back(run.out.substr(at, tab - at));
    }
    ASSERT_EQ(fields.size(), 22u) << run.out;
    EXPECT_EQ(fields[6], c.eof ? "Yes" : "No");
    EXPECT_EQ(fields[7], c.crLf ? "Yes" : "No");
    run = testing::Run({"--info", "--json", "doc"});
    EXPECT_NE(run.out.find(std::string("\"eof\":") + (c.eof ? "true" : "false") +
                           ",\"crlf\":" + (c.crLf ? "true" : "false") + ","),
              std::string::npos)
        << run.out;
  }
}

TEST(BatchFix, EachRepairOnlyWhereThePanelOffersIt) {
  struct Case {
    const char* action;
    const char* before;
    const char* after;
    const char* said;
  };
  const Case cases[] = {
      {"add-eof", "a\r\n", "a\r\n\x1a", "added end-of-file mark"},
      {"add-eof", "ab\x1a", "ab\x1a", "nothing to do: has an end-of-file mark"},
      {"remove-eof", "a\r\n\x1a", "a\r\n", "removed end-of-file mark"},
      {"remove-eof", "a\r\n", "a\r\n", "nothing to do: has no end-of-file mark"},
      {"insert-crlf", "ab\x1a", "ab\r\n\x1a", "inserted CR/LF"},
      {"insert-crlf", "ab\r\n", "ab\r\n", "nothing to do: ends with CR/LF"},
      {"remove-crlf", "ab\r\n", "ab", "removed CR/LF"},
      {"remove-crlf", "abc", "abc", "nothing to do: does not end with CR/LF"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("my doc", c.before);
    auto run = testing::Run({"--fix", c.action, "--dry-run", "my doc"});
    EXPECT_EQ(Slurp("my doc"), c.before);
    const std::string said = c.said;
    EXPECT_EQ(run.out.substr(0, 14), said.find("nothing") == 0 ? "my doc: nothin" : "my doc: would ") << c.action;
    run = testing::Run({"--fix", c.action, "my doc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("my doc: ") + c.said + "\n");
    EXPECT_EQ(Slurp("my doc"), c.after) << c.action;
  }
}

TEST(BatchProgress, ShowsOnATerminalOnlyAndIsClearedAtTheEnd) {
  TempDir dir;
  dir.Write("a", "x");
  dir.Write("b", "x");
  auto run = testing::Run({"--info", "a", "b"}, true);
  EXPECT_EQ(run.err, "\r[0/2] a\x1b[K\r[1/2] b\x1b[K\r\x1b[Ktavix: 2 written, 0 failed, 0 skipped\n");
  run = testing::Run({"--info", "a", "b"}, false);
  EXPECT_EQ(run.err, "tavix: 2 written, 0 failed, 0 skipped\n");
  run = testing::Run({"--info", "a"}, true);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace tavix
