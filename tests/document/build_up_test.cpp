// A document as its bytes arrived: each prefix drawn as the whole file's reader draws it, the
// rows that changed named, the end the document's own drawing; a modem's bytes and times.
#include "document/build_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "support/canvas_picture.h"
#include "support/corpus.h"

namespace tavix {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

Document Read(const std::string& bytes, const Reading& reading = {}) {
  std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
  std::memcpy(data.get(), bytes.data(), bytes.size());
  Document doc;
  EXPECT_EQ(doc.Take({data, bytes.size()}, reading), 0) << doc.Problem();
  return doc;
}

// Whether rows [first, end) hold every row in which `a` and `b` differ, a row one lacks
// differing from a blank one.
std::string Unnamed(const Canvas& a, const Canvas& b, Canvas::Written named) {
  for (int r = 0; r < std::max(a.Rows(), b.Rows()); ++r) {
    if (r >= named.first && r < named.end) continue;
    for (int c = 0; c < a.Width(); ++c) {
      const Cell x = r < a.Rows() ? a.At(r, c) : Cell{}, y = r < b.Rows() ? b.At(r, c) : Cell{};
      if (x != y) return "row " + std::to_string(r) + " changed unnamed";
    }
  }
  return "";
}

// Fed in steps of any size, every real file: each prefix is what its reader draws of that
// prefix at once, the rows that changed are named, and all of it is the document's canvas.
TEST(BuildUpTest, EveryPrefixIsItsReadersDrawing) {
  if (!testing::HaveCorpus() && !testing::HaveDialectCorpus()) GTEST_SKIP() << "no shared corpus";
  std::mt19937 rng(25);
  for (const auto& file : testing::CorpusFiles()) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    Reading reading;
    reading.canvas = true;  // PCBoard lines too, as the pictures draw them
    const Document doc = Read(bytes, reading);
    ASSERT_NE(doc.CanvasOf(), nullptr);
    BuildUp up(doc, {});
    EXPECT_EQ(up.Length(), doc.Content().size());
    Canvas before(doc.CanvasOf()->Width());
    const bool lines = doc.DialectOf() == Dialect::kPcboard || doc.DialectOf() == Dialect::kText;
    while (!up.Done()) {
      up.ArriveTo(up.Arrived() + 1 + rng() % 3000);
      const Canvas::Written changed = up.TakeChanged();
      ASSERT_EQ(Unnamed(before, up.canvas(), changed), "") << "after " << up.Arrived() << " bytes";
      before = up.canvas();
      if (!lines && !up.Done()) {
        const std::unique_ptr<Decoder> at = MakeDecoder(doc.DialectOf(), doc.Options());
        at->Feed(doc.Content().substr(0, up.Arrived()));
        ASSERT_EQ(testing::Picture(up.canvas()), testing::Picture(at->canvas()))
            << "after " << up.Arrived() << " bytes";
      }
    }
    EXPECT_TRUE(up.canvas() == *doc.CanvasOf());
  }
}

// A line's text is shown as far as its bytes have come; its end moves on only once the whole
// line end is there. A macro's line grows in proportion, and ends whole.
TEST(BuildUpTest, LinesArriveInStepWithTheirBytes) {
  const std::string text = "@X1Ffirst\r\nsecond @SYSDATE@ end\r\nthird";
  const Document doc = Read(text);
  ASSERT_EQ(doc.CanvasOf(), nullptr);
  BuildUp up(doc, MacroDate{1991, 1, 5});
  const auto row = [&](int r) {
    std::string shown;
    if (r < up.canvas().Rows())
      for (const Cell cell : up.canvas().Row(r)) shown += static_cast<char>(cell.ch);
    return shown.substr(0, shown.find_last_not_of(' ') + 1);
  };
  up.ArriveTo(5);  // "@X1Ff"
  EXPECT_EQ(row(0), "f");
  EXPECT_EQ(up.canvas().At(0, 0).attr, 0x1F);
  up.ArriveTo(10);  // the line and its CR: the next line has not begun
  EXPECT_EQ(row(0), "first");
  EXPECT_EQ(up.canvas().Rows(), 1);
  std::size_t shown = 0;
  for (std::uint64_t b = 11; b <= 31; ++b) {
    up.ArriveTo(b);
    EXPECT_GE(row(1).size(), shown) << b;
    shown = row(1).size();
  }
  up.ArriveTo(text.size() - 5);  // the second line's end
  EXPECT_EQ(row(1).substr(0, 7), "second ");
  EXPECT_EQ(row(1).find('@'), std::string::npos) << row(1);
  EXPECT_EQ(row(1).substr(row(1).size() - 4), " end");
  up.ArriveTo(text.size() - 2);
  EXPECT_EQ(row(2), "thi");
  up.ArriveTo(text.size());
  EXPECT_EQ(row(2), "third");
  EXPECT_TRUE(up.Done());
}

TEST(BuildUpTest, AModemCarriesATenthOfItsBitsInBytes) {
  EXPECT_EQ(BytesBy(seconds(1), 300), 30u);
  EXPECT_EQ(BytesBy(seconds(1), 115200), 11520u);
  EXPECT_EQ(BytesBy(milliseconds(33), 2400), 7u);
  EXPECT_EQ(BytesBy(milliseconds(-5), 2400), 0u);
  EXPECT_EQ(BytesBy(std::chrono::hours(10), 115200), 414'720'000u);  // no overflow however long
  EXPECT_EQ(TimeOf(30, 300), seconds(1));
  EXPECT_EQ(TimeOf(1, 9600), std::chrono::nanoseconds(1'041'667));
  for (const int baud : {300, 1200, 2400, 14400, 33600, 115200})
    for (const std::uint64_t n : {0ull, 1ull, 7ull, 1000ull, 123'456'789ull}) {
      EXPECT_EQ(BytesBy(TimeOf(n, baud), baud), n) << baud << " " << n;
      EXPECT_LT(BytesBy(TimeOf(n, baud) - std::chrono::nanoseconds(1), baud), std::max<std::uint64_t>(n, 1));
    }
  EXPECT_EQ(BaudNamed("2400"), 2400);
  EXPECT_EQ(BaudNamed("300"), 300);
  EXPECT_EQ(BaudNamed("115200"), 115200);
  for (const char* bad : {"", "299", "115201", "2400x", "-300", "0300000", "+2400"})
    EXPECT_EQ(BaudNamed(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace tavix
