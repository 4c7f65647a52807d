// Moving through a document with the keys and the status-line mouse map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tavix_session.h"

namespace e2e {
namespace {

constexpr int kLines = kNumberedLines;

std::string SixtyLines() { return NumberedDocument(); }

std::string ViewDiff(const PtyTerminal& t, int first, int pointer_col = 20) {
  return NumberedViewDiff(t, first, pointer_col);
}

std::vector<std::vector<Cell>> Snapshot(const PtyTerminal& t) {
  std::vector<std::vector<Cell>> s;
  for (int r = 1; r <= 25; ++r) {
    s.emplace_back();
    for (int c = 1; c <= 80; ++c) s.back().push_back(t.At(r, c));
  }
  return s;
}

bool SameCells(const std::vector<std::vector<Cell>>& a, const std::vector<std::vector<Cell>>& b) {
  for (size_t r = 0; r < a.size(); ++r)
    for (size_t c = 0; c < a[r].size(); ++c) {
      const Cell &x = a[r][c], &y = b[r][c];
      if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg || x.blink != y.blink) return false;
    }
  return true;
}

// The view shows the values the user's file and --macro give its macros, the command line's
// over the file's.
TEST(Macros, TheViewShowsTheValuesGiven) {
  TempDir dir;
  dir.Write("doc.pcb", "@SYSDATE@ @SYSTIME@ @DATAPHONE@\r\n");
  std::filesystem::create_directories(dir.Path() + "/.config/tavix");
  dir.Write(".config/tavix/macros", "SYSDATE=Friday\nSYSTIME=9:30\n");
  auto t = StartViewing(TavixLaunch(dir, {"--macro", "systime=noon", "doc.pcb"}), 1);
  EXPECT_TRUE(t->WaitForText(2, U"Friday noon 999 555-1212"));
}

struct Step {
  const char* name;
  const char* keys;
  int first;  // first line shown afterwards; 0: refused, nothing changes
};

TEST(Scrolling, KeysMoveTheViewWithinTheDocumentAndRefuseBeyondIt) {
  TempDir dir;
  dir.Write("sixty.pcb", SixtyLines());
  auto t = StartViewing(TavixLaunch(dir, {"sixty.pcb"}), kLines);
  ASSERT_EQ(ViewDiff(*t, 1), "");
  EXPECT_FALSE(t->Modes().icanon) << "the view runs with the terminal in raw mode";

  const Step steps[] = {
      {"Up at the top", "\x1b[A", 0},
      {"PgUp at the top", "\x1b[5~", 0},
      {"Down", "\x1b[B", 2},
      {"PgDn", "\x1b[6~", 25},
      {"PgDn near the end goes to the end", "\x1b[6~", 38},
      {"Down at the end", "\x1b[B", 0},
      {"PgDn at the end", "\x1b[6~", 0},
      {"Up", "\x1b[A", 37},
      {"PgUp", "\x1b[5~", 14},
      {"PgUp near the top goes to the top", "\x1b[5~", 1},
      {"End", "\x1b[F", 38},
      {"Home", "\x1b[H", 1},
      {"End, VT220 form", "\x1b[4~", 38},
      {"Home, VT220 form", "\x1b[1~", 1},
      {"a key without a command", "z", 0},
      {"F2", "\x1bOQ", 0},
  };
  int first = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const auto before = Snapshot(*t);
    const std::size_t sent = t->Output().size();
    t->Send(s.keys);
    if (s.first == 0) {
      // While the refusal sounds the pointer is hidden and a typed character stands in
      // the command box; once it has sounded the screen must be exactly as before.
      const bool back = t->WaitFor(
          [&] { return t->Output().find('\a', sent) != std::string::npos && SameCells(before, Snapshot(*t)); });
      EXPECT_TRUE(back) << "no refusal sounded, or " << ViewDiff(*t, first);
    } else {
      first = s.first;
      t->WaitFor([&] { return ViewDiff(*t, first).empty(); });
      EXPECT_EQ(ViewDiff(*t, first), "");
    }
  }
  t->Send("x");
  ASSERT_TRUE(t->WaitExit().has_value());
}

TEST(Scrolling, OneLineDownCostsAboutOneLineOfOutput) {
  TempDir dir;
  dir.Write("sixty.pcb", SixtyLines());
  auto t = StartViewing(TavixLaunch(dir, {"sixty.pcb"}), kLines);
  // This test counts bytes, so it waits for silence: nothing more may arrive for a page or a
  // step before it is measured.
  t->WaitQuiet(80ms);
  const size_t page = t->TotalBytes();
  t->Send("\x1b[B");
  t->WaitFor([&] { return ViewDiff(*t, 2).empty(); });
  t->WaitQuiet(80ms);
  ASSERT_EQ(ViewDiff(*t, 2), "");
  const size_t step = t->TotalBytes() - page;
  EXPECT_LT(step, page / 4) << "one line down sent " << step << " bytes; the first page took " << page;
}

TEST(MouseMap, ClicksOnTheStatusLineScrollAndColumnFortyExitsRestoring) {
  TempDir dir;
  dir.Write("sixty.pcb", SixtyLines());
  auto t = StartViewing(ShellLaunch(dir, R"(printf 'before\r\n'; exec "$TAVIX" sixty.pcb)"), kLines);
  ASSERT_NE(t->MouseMode(), 0) << "mouse reporting is not on";

  t->Click(20, 25);
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 2).empty(); })) << ViewDiff(*t, 2);
  t->Click(24, 25);
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 25, 24).empty(); })) << ViewDiff(*t, 25, 24);
  t->Click(18, 25);
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 24, 18).empty(); })) << ViewDiff(*t, 24, 18);
  t->Click(22, 25);
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 1, 22).empty(); })) << ViewDiff(*t, 1, 22);
  // The pointer is held to row 25, columns 18-40. A click above the bar is not counted:
  // the held pointer moves to column 20, and only the next click there scrolls.
  t->Click(20, 10);
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 1).empty(); })) << ViewDiff(*t, 1);
  t->Click(20, 25);
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 2).empty(); })) << ViewDiff(*t, 2);

  t->Click(40, 25);
  auto st = t->WaitExit();
  ASSERT_TRUE(st.has_value()) << "column 40 did not end the program";
  EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0);
  EXPECT_EQ(RestoreProblems(*t), "");
  EXPECT_TRUE(t->Row(1).starts_with(U"before")) << t->RowUtf8(1);
  EXPECT_FALSE(t->ScreenHas(U"Line 1 of")) << "the view leaked onto the normal screen";
}

// Several files in turn, and the wheel, as a terminal reports them.
TEST(SeveralFiles, BracketsGoFromFileToFileAndTheWheelScrolls) {
  TempDir dir;
  dir.Write("sixty.pcb", SixtyLines());
  dir.Write("other.pcb", CrLf({"The other file"}));
  auto t = StartViewing(TavixLaunch(dir, {"sixty.pcb", "other.pcb"}), kLines);
  EXPECT_NE(t->Row(1).find(U"SIXTY.PCB (1/2)"), std::u32string::npos) << t->RowUtf8(1);

  t->Send("\x1b[<65;20;25M");  // a notch down, SGR form
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 4).empty(); })) << ViewDiff(*t, 4);
  t->Send("\x1b[M`4\x39");  // a notch up, X10 form, at row 25, column 20
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 1).empty(); })) << ViewDiff(*t, 1);

  t->Send("]");
  EXPECT_TRUE(t->WaitFor([&] {
    return t->Row(1).find(U"OTHER.PCB (2/2)") != std::u32string::npos && t->Row(2).starts_with(U"The other file");
  })) << t->RowUtf8(1);
  t->Send(":p");
  EXPECT_TRUE(t->WaitFor([&] { return ViewDiff(*t, 1).empty(); })) << ViewDiff(*t, 1);
  t->Send("x");
  const auto st = t->WaitExit();
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(ExitCode(*st), 0);
  EXPECT_EQ(RestoreProblems(*t), "");
}

}  // namespace
}  // namespace e2e
