// The writers of the dialects, each held to its own reader: what a writer writes, read back
// with the options its SAUCE record gives, draws the canvas cell for cell, or the nearest the
// dialect holds with the loss said. Random canvases (from a seeded generator, leaning on what
// breaks writers: text that looks like codes, runs, blanks, bit 7, odd widths), a table of
// text that mimics each dialect's codes, the lossy cases, the shortest codes, and no code
// that could be left out.
#include "dialects/encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/line_canvas.h"
#include "support/canvas_picture.h"
#include "support/case_name.h"
#include "support/encoding.h"
#include "support/sauce_hints.h"

namespace tavix {
namespace {

using testing::kWritten;
using testing::Picture;
using testing::ReadBack;
using testing::Visible;

std::string NameOf(Dialect d) { return std::string(InfoOf(d).name); }

// A canvas as a message shows it: its flags, then its Picture.
std::string Described(const Canvas& c) {
  return std::to_string(c.Width()) + " wide" + (c.Ice() ? ", iCE" : "") + (c.Palette() ? ", a palette" : "") +
         (c.Font() ? ", a font" : "") + "\n" + Picture(c);
}

// A canvas of `width` from rows of text, all in `attr`.
Canvas Rows(std::initializer_list<std::string_view> rows, std::uint8_t attr = 0x07, int width = 80) {
  Canvas canvas(width);
  canvas.Grow(static_cast<int>(rows.size()));
  int r = 0;
  for (std::string_view text : rows) {
    for (std::size_t c = 0; c < text.size() && c < static_cast<std::size_t>(width); ++c)
      canvas.Row(r)[c] = {static_cast<std::uint8_t>(text[c]), attr};
    ++r;
  }
  return canvas;
}

// Random canvases that lean on what breaks a writer.
class CanvasMaker {
 public:
  explicit CanvasMaker(unsigned seed) : random_(seed) {}

  Canvas Make() {
    static constexpr int kWidths[] = {1, 2, 3, 8, 13, 80, 80, 81, 132, 160};
    Canvas canvas(kWidths[Below(std::size(kWidths))]);
    canvas.Grow(static_cast<int>(Below(6)));
    canvas.SetIce(Below(2) == 0);
    const int flavour = static_cast<int>(Below(3));
    for (int r = 0; r < canvas.Rows(); ++r) {
      const std::span<Cell> row = canvas.Row(r);
      const std::size_t used = Below(row.size() + 1);
      for (std::size_t c = 0; c < used;) {
        const Cell cell = Pick(flavour);
        // Runs of one cell, and stretches of blanks, as art has them.
        const std::size_t run = Below(4) == 0 ? 1 + Below(40) : 1;
        for (std::size_t k = 0; k < run && c < used; ++k, ++c) row[c] = Below(5) == 0 ? Cell{} : cell;
      }
    }
    if (Below(8) == 0) canvas.SetPalette(Below(2) == 0 ? CanvasPalette::Vga() : CanvasPalette{});
    if (Below(12) == 0) canvas.SetFont(CanvasFont{8, 256, std::vector<std::uint8_t>(8 * 256, 0x3C)});
    return canvas;
  }

 private:
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : random_() % n; }

  Cell Pick(int flavour) {
    // Text of codes, leads and line ends, in a few colours (where codes meet across them).
    static constexpr std::string_view kCodeish(
        "@X1F0E|07[CLKXY`@@||``Pa9:\x01\x16\x19\x0c\x1a\x1b\r\n\x07 @PONQFFSYDATECL");
    static constexpr std::uint8_t kAttrs[] = {0x07, 0x07, 0x1F, 0x0F, 0x08, 0x70, 0x8E, 0xF0, 0x87, 0x00};
    switch (flavour) {
      case 0: return {static_cast<std::uint8_t>(kCodeish[Below(kCodeish.size())]), kAttrs[Below(std::size(kAttrs))]};
      case 1: return {static_cast<std::uint8_t>(random_()), static_cast<std::uint8_t>(random_())};
      default: return {static_cast<std::uint8_t>(" \xdb\xb0\xdc\x61\x62"[Below(6)]), kAttrs[Below(std::size(kAttrs))]};
    }
  }

  std::mt19937 random_;
};

// Every writer, every random canvas: read back, the canvas itself or a loss said; lossy, the
// nearest form, read back as NearestHeld says.
TEST(EncoderTest, RandomCanvasesReadBackThroughEveryDialect) {
  CanvasMaker maker(23);
  int held = 0, lost = 0;
  for (int i = 0; i < 400; ++i) {
    const Canvas canvas = maker.Make();
    for (const Dialect d : kWritten) {
      SCOPED_TRACE(NameOf(d) + ", canvas " + std::to_string(i) + ": " + Described(canvas));
      const Canvas visible = Visible(d, canvas);
      const Canvas nearest = NearestHeld(d, canvas);
      const Encoded exact = Encode(d, canvas);
      ASSERT_EQ(exact.loss.has_value(), nearest != visible) << (exact.loss ? exact.loss->what : "no loss");
      if (exact.loss) {
        ++lost;
        EXPECT_EQ(exact.bytes, "");
      } else {
        ++held;
        const testing::ReadBackResult back = ReadBack(d, exact);
        ASSERT_EQ(back.canvas, visible) << Described(back.canvas);
        ASSERT_TRUE(back.whole);
      }
      const Encoded lossy = Encode(d, canvas, {.lossy = true});
      EXPECT_EQ(lossy.loss.has_value(), exact.loss.has_value());
      ASSERT_EQ(ReadBack(d, lossy).canvas, nearest) << Described(ReadBack(d, lossy).canvas) << "\nnot\n"
                                                    << Described(nearest);
      ASSERT_FALSE(Encode(d, nearest).loss) << "the nearest form holds";
    }
  }
  // The generator makes both kinds, in every dialect together.
  EXPECT_GT(held, 1000);
  EXPECT_GT(lost, 1000);
}

// Text that looks like a code of some dialect, standing in the canvas as text, through every
// writer: it reads back as the same text (or, for a control a dialect's text cannot show, is
// said to be a loss), alone, at a row's end, and meeting a change of colour on either side.
TEST(EncoderTest, TextThatLooksLikeCodesStaysText) {
  // PCBoard's codes and the macros the view replaces (and an unknown one), Wildcat!'s,
  // Telegard's, pipe codes and Mystic's, Ctrl-A's, Avatar's, ANSI's, the end of the text and
  // the line ends, and the controls an ANSI terminal acts on.
  static constexpr std::string_view kMimics[] = {
      "@X1F",  "@X",       "@X0",       "@x1f",         "@@X1F",     "@USER@",       "@CLS@",
      "@PON@", "@POFF@",   "@SYSDATE@", "@LASTDATEON@", "@@CLS@X1F", "@PO@PON@FF@",  "@0F@",
      "@1e@",  "@12",      "@@0F@@",    "`0E",          "``0E",      "`0",           "|07",
      "|31",   "|32",      "|CL",       "|C",           "|[X05",     "|[K",          "|[C12",
      "||07",  "|PA",      "\x01\x41",  "\x01n",        "\x01\x01",  "\x16\x01\x1f", "\x19\x41\x05",
      "\x0c",  "\x1b[31m", "\x1a",      "a\rb",         "a\nb",      "\x07\x08\x09"};
  static constexpr std::uint8_t kAround[] = {0x07, 0x1F, 0x8E};
  for (const std::string_view mimic : kMimics) {
    for (const std::uint8_t before : kAround) {
      for (const std::uint8_t after : kAround) {
        for (const int width : {80, static_cast<int>(mimic.size()) + 2}) {
          // "x" in one colour, the mimic in grey, "y" in another: the codes stand right beside it.
          Canvas canvas(width);
          canvas.Grow(1);
          canvas.Row(0)[0] = {'x', before};
          for (std::size_t i = 0; i < mimic.size(); ++i)
            canvas.Row(0)[i + 1] = {static_cast<std::uint8_t>(mimic[i]), 0x07};
          canvas.Row(0)[mimic.size() + 1] = {'y', after};
          for (const Dialect d : kWritten) {
            SCOPED_TRACE(NameOf(d) + ": " + Picture(canvas));
            const Encoded e = Encode(d, canvas);
            if (e.loss) {
              // Only a control, or plain text's colours, or BinaryText's odd widths.
              EXPECT_TRUE(e.loss->kind == Loss::Kind::kCharacter ||
                          (d == Dialect::kText && e.loss->kind == Loss::Kind::kColour) ||
                          (d == Dialect::kBin && e.loss->kind == Loss::Kind::kWidth))
                  << e.loss->what;
              continue;
            }
            EXPECT_EQ(Picture(ReadBack(d, e).canvas), Picture(canvas)) << e.bytes;
          }
        }
      }
    }
  }
}

// Which controls each dialect's text can show, and how: the ANSI terminal's own controls are
// lost where there is no escape; Avatar has ^Y ch 1 for any, Ctrl-A ^AA for its own lead.
TEST(EncoderTest, EachDialectShowsTheControlsItHasAnEscapeFor) {
  struct Case {
    const char* name;
    Dialect dialect;
    std::string_view lost;  // the characters it cannot show
  } const cases[] = {
      {"Ansi", Dialect::kAnsi, "\x07\x08\x09\x0a\x0d\x1a\x1b"},
      {"Pcboard", Dialect::kPcboard, "\x07\x08\x09\x0a\x0d\x1a\x1b"},
      {"Pipe", Dialect::kPipe, "\x07\x08\x09\x0a\x0d\x1a\x1b"},
      {"CtrlA", Dialect::kCtrlA, "\x07\x08\x09\x0a\x0d\x1a\x1b"},
      {"Avatar", Dialect::kAvatar, ""},
      {"Text", Dialect::kText, "\x0a\x0d\x1a"},
      {"Bin", Dialect::kBin, ""},
  };
  for (const Case& c : cases) {
    for (int ch = 0; ch < 256; ++ch) {
      Canvas canvas(2);
      canvas.Grow(1);
      canvas.Row(0)[1] = {static_cast<std::uint8_t>(ch), 0x07};
      const Encoded e = Encode(c.dialect, canvas);
      const bool lost = c.lost.find(static_cast<char>(ch)) != std::string_view::npos;
      ASSERT_EQ(e.loss.has_value(), lost) << c.name << ", character " << ch;
      if (lost) {
        EXPECT_EQ(e.loss->kind, Loss::Kind::kCharacter);
        EXPECT_EQ(e.loss->row, 1);
        EXPECT_EQ(e.loss->col, 2);
      } else {
        ASSERT_EQ(ReadBack(c.dialect, e).canvas, canvas) << c.name << ", character " << ch;
      }
    }
  }
}

// The shortest codes, and only where the attribute changes: the bytes themselves.
TEST(EncoderTest, WritesTheShortestCodes) {
  struct Case {
    const char* name;
    Dialect dialect;
    Canvas canvas;
    std::string bytes;
  };
  Canvas cells(80);
  cells.Grow(1);
  // "a" in 07, ten blanks, "b" "c" in 1F, "d" in 8E, "e" in 07.
  const Cell row[] = {{'a', 0x07}, {}, {}, {},          {},          {},          {},         {},
                      {},          {}, {}, {'b', 0x1F}, {'c', 0x1F}, {'d', 0x8E}, {'e', 0x07}};
  std::copy(std::begin(row), std::end(row), cells.Row(0).begin());
  Canvas tail(80);  // "x" then blue spaces to the end
  tail.Grow(2);
  std::fill(tail.Row(0).begin(), tail.Row(0).end(), Cell{' ', 0x17});
  tail.Row(0)[0].ch = 'x';
  const Case cases[] = {
      {"Pcboard", Dialect::kPcboard, cells, "a          @X1Fbc@X8Ed@X07e\r\n"},
      {"Wildcat", Dialect::kWildcat, cells, "a          @1F@bc@8E@d@07@e\r\n"},
      {"Telegard", Dialect::kTelegard, cells, "a          `1Fbc`8Ed`07e\r\n"},
      {"Pipe", Dialect::kPipe, cells, "a          |15|17bc|14|24d|07|16e\r\n"},
      {"Ansi", Dialect::kAnsi, cells, "a\x1b[10C\x1b[1;44mbc\x1b[5;33;40md\x1b[me\r\n"},
      {"CtrlA", Dialect::kCtrlA, cells,
       "a\x01\x89\x01H\x01"
       "4bc\x01Y\x01I\x01"
       "0d\x01Ne\r\n"},
      {"Avatar", Dialect::kAvatar, cells,
       "a\x19 \x0a\x16\x01\x1f"
       "bc\x16\x01\x0e\x16\x02"
       "d\x16\x01\x07"
       "e\r\n"},
      {"AnsiClearsTheRest", Dialect::kAnsi, tail, "\x1b[44mx\x1b[K\r\n\r\n"},
      {"CtrlAClearsTheRest", Dialect::kCtrlA, tail,
       "\x01"
       "4x\x01>\r\n\r\n"},
      {"AvatarClearsTheRest", Dialect::kAvatar, tail, "\x16\x01\x17x\x16\x07\r\n\r\n"},
      {"PipeWritesTheRest", Dialect::kPipe, tail, "|17x" + std::string(79, ' ') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const Encoded e = Encode(c.dialect, c.canvas);
    EXPECT_EQ(e.bytes, c.bytes) << c.name;
    EXPECT_EQ(ReadBack(c.dialect, e).canvas, c.canvas) << c.name;
  }
}

// Taking out any one code of an output changes what its reader shows: none is spare. The
// harmless codes that keep text from reading as codes count too.
TEST(EncoderTest, NoCodeCanBeLeftOut) {
  CanvasMaker maker(1994);
  int codes = 0;
  for (int i = 0; i < 120; ++i) {
    const Canvas canvas = maker.Make();
    for (const Dialect d : kWritten) {
      const Encoded e = Encode(d, canvas, {.lossy = true});
      const Canvas shown = ReadBack(d, e).canvas;
      for (const auto& [begin, end] : testing::CodesOf(d, e.bytes)) {
        ++codes;
        const std::string without = e.bytes.substr(0, begin) + e.bytes.substr(end);
        ASSERT_NE(ReadBack(d, without, e.readBack).canvas, shown)
            << NameOf(d) << ": without the code at " << begin << " of " << ::testing::PrintToString(e.bytes);
      }
    }
  }
  EXPECT_GT(codes, 5000);
}

// What each dialect cannot hold, with and without lossy: the loss (its kind, and where: the
// first row and column, 1-based), and what lossy writes instead.
TEST(EncoderTest, LossesAreSaidAndLossyWritesTheNearest) {
  Canvas blink(4);  // bit 7 under iCE colours in row 2, column 3
  blink.Grow(2);
  blink.SetIce(true);
  blink.Row(1)[2] = {'A', 0x9E};
  Canvas coloured = Rows({"ab"}, 0x07, 4);
  coloured.Row(0)[1].attr = 0x1F;
  Canvas control = Rows({"ab"}, 0x07, 4);
  control.Row(0)[1].ch = 0x1B;
  Canvas palette = Rows({"a"});
  palette.SetPalette(CanvasPalette{});
  Canvas font = Rows({"a"});
  font.SetFont(CanvasFont{8, 256, std::vector<std::uint8_t>(8 * 256)});
  Canvas tall(2);
  tall.Grow(65536);
  tall.Row(65535)[0] = {'z', 0x07};
  struct Case {
    const char* name;
    Dialect dialect;
    const Canvas& canvas;
    Loss::Kind kind;
    int row, col;
    std::string_view nearest;  // Picture of what lossy writes, read back; empty: not checked
  } const cases[] = {
      {"PcboardBrightBackground", Dialect::kPcboard, blink, Loss::Kind::kBrightBackground, 2, 3, "|\n  A|07071E"},
      {"AvatarBrightBackground", Dialect::kAvatar, blink, Loss::Kind::kBrightBackground, 2, 3, "|\n  A|07071E"},
      {"TextColour", Dialect::kText, coloured, Loss::Kind::kColour, 1, 2, "ab|0707"},
      {"AnsiControl", Dialect::kAnsi, control, Loss::Kind::kCharacter, 1, 2, "a\\x11|0707"},
      {"WildcatControl", Dialect::kWildcat, control, Loss::Kind::kCharacter, 1, 2, "a\\x11|0707"},
      {"TextPalette", Dialect::kText, palette, Loss::Kind::kPalette, 0, 0, "a|07"},
      {"BinPalette", Dialect::kBin, palette, Loss::Kind::kPalette, 0, 0, "a|07"},
      {"AnsiFont", Dialect::kAnsi, font, Loss::Kind::kFont, 0, 0, "a|07"},
      {"BinOddWidth", Dialect::kBin, Rows({"abc"}, 0x07, 3), Loss::Kind::kWidth, 0, 0, "abc|070707"},
      {"BinTooWide", Dialect::kBin, Rows({"abc"}, 0x07, 600), Loss::Kind::kWidth, 0, 0, "abc|070707"},
      {"XbinTooTall", Dialect::kXbin, tall, Loss::Kind::kRows, 65536, 1, ""},
      {"NoWwivWriter", Dialect::kWwiv, coloured, Loss::Kind::kDialect, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Encoded exact = Encode(c.dialect, c.canvas);
    ASSERT_TRUE(exact.loss.has_value());
    EXPECT_EQ(exact.loss->kind, c.kind);
    EXPECT_EQ(exact.loss->row, c.row);
    EXPECT_EQ(exact.loss->col, c.col);
    EXPECT_NE(exact.loss->what, "");
    EXPECT_EQ(exact.bytes, "") << "nothing is written without lossy";
    if (c.kind == Loss::Kind::kDialect) continue;
    const Encoded lossy = Encode(c.dialect, c.canvas, {.lossy = true});
    ASSERT_TRUE(lossy.loss.has_value());
    EXPECT_EQ(lossy.loss->what, exact.loss->what);
    const Canvas back = ReadBack(c.dialect, lossy).canvas;
    EXPECT_EQ(back, NearestHeld(c.dialect, c.canvas));
    if (!c.nearest.empty()) {
      EXPECT_EQ(Picture(back), c.nearest);
    }
  }
  EXPECT_EQ(NearestHeld(Dialect::kBin, Rows({"abc"}, 0x07, 3)).Width(), 4);
  EXPECT_EQ(NearestHeld(Dialect::kBin, Rows({"abc"}, 0x07, 600)).Width(), 510);
  EXPECT_EQ(NearestHeld(Dialect::kXbin, tall).Rows(), 65535);
  // The VGA's own palette is no loss; an iCE flag that no cell needs is none either.
  Canvas vga = Rows({"a"});
  vga.SetPalette(CanvasPalette::Vga());
  vga.SetIce(true);
  EXPECT_FALSE(Encode(Dialect::kPcboard, vga).loss);
  EXPECT_TRUE(NearestHeld(Dialect::kXbin, vga).Palette().has_value());
}

// A PCBoard row that reaches column 80, where the view shows its overflow mark, is written and
// reported; one that ends in column 79 is not.
TEST(EncoderTest, PcboardReportsTheFirstRowThatReachesColumn80) {
  const Encoded short79 = Encode(Dialect::kPcboard, Rows({std::string(79, 'a')}));
  EXPECT_FALSE(short79.viewOverflowRow);
  const Encoded long80 = Encode(Dialect::kPcboard, Rows({"a", std::string(80, 'b'), std::string(80, 'c')}));
  EXPECT_EQ(long80.viewOverflowRow, 2);
  EXPECT_FALSE(long80.loss);
  EXPECT_EQ(long80.bytes, "a\r\n" + std::string(80, 'b') + "\r\n" + std::string(80, 'c') + "\r\n");
  EXPECT_FALSE(Encode(Dialect::kAnsi, Rows({std::string(80, 'b')})).viewOverflowRow);
}

// A PCBoard file's own macros, kept on its canvas, stay macros in PCBoard's output, found where
// the canvas drawn with them marked differs; text that only spells one (a code between its
// letters) or that is one no more (a letter drawn over) stays text; Avatar has none to keep.
// Read back with its macros kept, the output draws the canvas.
TEST(EncoderTest, KeptCellsAreWrittenAsTheyStand) {
  const auto drawn = [](const std::vector<std::string>& lines, MacroMode mode) {
    MacroRules rules;
    rules.mode = mode;
    LineCanvas canvas(Dialect::kPcboard, DecodeOptions{}, rules);
    for (const std::string& line : lines) canvas.Line(line);
    canvas.Finish();
    return canvas.TakeCanvas();
  };
  const std::vector<std::string> lines = {"@X07@SYS@X07TIME@ @SYSTIME@ @@CLS@@X1Fx", "@DATAPHONE@", "\x1b[A\x1b[2CX",
                                          "@QOFF@"};
  const Canvas kept = drawn(lines, MacroMode::kKeep);
  EncodeOptions options;
  options.kept = MacroCells(kept, drawn(lines, MacroMode::kMark));
  EXPECT_EQ(options.kept, (std::vector<CellPlace>{{0, 10}, {0, 21}, {2, 0}}));
  const Encoded pcboard = Encode(Dialect::kPcboard, kept, options);
  EXPECT_EQ(pcboard.bytes, "@@X07SYSTIME@ @SYSTIME@ @@CLS@@X1Fx\r\n@DXTAPHONE@\r\n@QOFF@\r\n");
  EXPECT_EQ(Picture(drawn({"@@X07SYSTIME@ @SYSTIME@ @@CLS@@X1Fx", "@DXTAPHONE@", "@QOFF@"}, MacroMode::kKeep)),
            Picture(kept));
  EXPECT_EQ(Encode(Dialect::kPcboard, kept).bytes,
            "@@X07SYSTIME@ @@X07SYSTIME@ @@@X07CLS@@X1Fx\r\n@DXTAPHONE@\r\n@@X1FQOFF@\r\n");
  EXPECT_EQ(Encode(Dialect::kAvatar, kept, options).bytes, Encode(Dialect::kAvatar, kept).bytes);
}

// Each output's record: its type, the width and rows, the iCE flag, FileSize, and the input's
// work kept; read back, it gives the options the output is read with.
TEST(EncoderTest, SauceRecordsNameTheOutputAndKeepTheWork) {
  SauceWork work{"Title", "Author", "Group", "19940317", {"first comment", "second"}, 0x04, "IBM VGA"};
  Canvas canvas = Rows({"ab", "c"}, 0x9F, 132);
  canvas.SetIce(true);
  struct Case {
    Dialect dialect;
    int dataType, fileType, tinfo1;
    bool ice;  // and its TFlags and font name
  } const cases[] = {
      {Dialect::kPcboard, 1, 4, 132, false}, {Dialect::kAnsi, 1, 1, 132, true},  {Dialect::kAvatar, 1, 5, 132, false},
      {Dialect::kWildcat, 1, 0, 132, true},  {Dialect::kPipe, 1, 0, 132, true},  {Dialect::kCtrlA, 1, 0, 132, true},
      {Dialect::kBin, 5, 66, 0, true},       {Dialect::kXbin, 6, 0, 132, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c.dialect));
    const Encoded e = Encode(c.dialect, canvas, {.lossy = true});
    const std::string file = e.bytes + BuildSauce(work, SauceFormatFor(c.dialect, canvas), e.bytes.size());
    const testing::SplitFile split = testing::SplitSauce(file);
    EXPECT_EQ(split.content, e.bytes);
    EXPECT_EQ(split.sauce.dataType, c.dataType);
    EXPECT_EQ(split.sauce.fileType, c.fileType);
    EXPECT_EQ(split.sauce.tinfo1, c.tinfo1);
    EXPECT_EQ(split.sauce.tflags, c.ice ? 0x05 : 0);
    const std::string record = file.substr(file.size() - 128);
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<std::uint8_t>(record[90 + static_cast<std::size_t>(i)]);
    EXPECT_EQ(size, e.bytes.size());
    EXPECT_EQ(static_cast<std::uint8_t>(record[98]), c.dataType == 5 ? 0 : 2) << "TInfo2, the rows";
    const SauceWork kept = SauceWorkOf(std::string_view(file).substr(e.bytes.size()));
    EXPECT_EQ(kept.title, "Title");
    EXPECT_EQ(kept.author, "Author");
    EXPECT_EQ(kept.group, "Group");
    EXPECT_EQ(kept.date, "19940317");
    EXPECT_EQ(kept.comments, work.comments);
    EXPECT_EQ(kept.font, c.ice ? "IBM VGA" : "");
    // The record's options are the ones the output reads back with.
    const DecodeOptions options = OptionsFor(c.dialect, split.sauce);
    EXPECT_EQ(options.width, e.readBack.width);
    EXPECT_EQ(options.ice, e.readBack.ice);
    EXPECT_EQ(ReadBack(c.dialect, split.content, options).canvas, NearestHeld(c.dialect, canvas));
  }
  // No comments: no block; no work at all: blank fields.
  const std::string bare = BuildSauce({}, SauceFormatFor(Dialect::kAnsi, canvas), 5);
  EXPECT_EQ(bare.size(), 129u);
  EXPECT_EQ(bare.substr(0, 8), "\x1aSAUCE00");
  EXPECT_EQ(SauceWorkOf(bare).title, "");
}

// Streamed, the bytes come in pieces of about 64 KB, together the whole.
TEST(EncoderTest, StreamsInPieces) {
  Canvas canvas(80);
  canvas.Grow(5000);
  for (int r = 0; r < canvas.Rows(); ++r)
    for (int c = 0; c < 80; ++c)
      canvas.Row(r)[static_cast<std::size_t>(c)] = {static_cast<std::uint8_t>('a' + c % 26),
                                                    static_cast<std::uint8_t>(r + c)};
  for (const Dialect d : kWritten) {
    std::string joined;
    std::size_t pieces = 0, largest = 0;
    const EncodeReport report = EncodeTo(d, canvas, {.lossy = true}, [&](std::string_view piece) {
      joined += piece;
      ++pieces;
      largest = std::max(largest, piece.size());
    });
    EXPECT_EQ(joined, Encode(d, canvas, {.lossy = true}).bytes) << NameOf(d);
    EXPECT_GT(pieces, joined.size() / (1 << 17)) << NameOf(d);
    EXPECT_LT(largest, 100'000u) << NameOf(d);
    EXPECT_EQ(report.loss.has_value(), d == Dialect::kText) << NameOf(d);
  }
}

}  // namespace
}  // namespace tavix
