// The ANSI export, drawn by an outside terminal emulator, shows every character in the
// colours the view gives it.
#include <vterm.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "export/xtoansi.h"
#include "support/viewer_fixture.h"

namespace tavix {
namespace {

// A document line and how many characters of it the view shows.
struct Line {
  std::string text;
  int visible = 0;
};

// Random lines of text, valid codes and things that look like codes but are not. Text is
// lower case, so no code or macro forms across the pieces; a code cut short only ends a line.
std::vector<Line> RandomDocument(std::mt19937& random) {
  static const char kHex[] = "0123456789ABCDEF";
  static const std::string kText = "abcdefghijklmnopqrstuvwxyz .,;-";
  static const char* kNotCodes[] = {"@XZZ", "@X1g", "@x1F", "@Xa", "@"};
  std::vector<Line> lines(1 + random() % 23);
  for (Line& line : lines) {
    for (int pieces = static_cast<int>(random() % 12); pieces > 0; --pieces) {
      switch (random() % 4) {
        case 0:
        case 1: {
          const int n = std::min(static_cast<int>(random() % 12), 79 - line.visible);
          for (int i = 0; i < n; ++i) line.text += kText[random() % kText.size()];
          line.visible += n;
          break;
        }
        case 2: line.text += std::string("@X") + kHex[random() % 16] + kHex[random() % 16]; break;
        default: {
          const std::string fake = kNotCodes[random() % std::size(kNotCodes)];
          if (line.visible + static_cast<int>(fake.size()) > 79) break;
          line.text += fake;
          line.visible += static_cast<int>(fake.size());
        }
      }
    }
    if (random() % 8 == 0) line.text += random() % 2 ? std::string("@X") : std::string("@X") + kHex[random() % 16];
  }
  return lines;
}

// What the view shows of the document's first page: the page as the program leaves it when
// it first waits for a key.
VideoPage ViewOf(const testing::TempDir& dir, const std::vector<Line>& lines) {
  std::string file;
  for (const Line& line : lines) file += line.text + "\r\n";
  dir.Write("DOC", file);
  PosixDos dos = dir.Dos();
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  Tavix program{con};
  try {
    program.Run("DOC");
  } catch (const ScriptEnded&) {}
  return machine.Video();
}

// An 80x25 libvterm screen.
class Emulator {
 public:
  Emulator() : vt_(vterm_new(kScreenRows, kScreenCols), vterm_free) {
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void Write(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

  // The PC attribute of a cell; the terminal's default colours stand for 07h's.
  std::uint8_t Attr(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    const int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : PcColour(cell.fg);
    const int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : PcColour(cell.bg);
    return static_cast<std::uint8_t>((cell.attrs.blink ? 0x80 : 0) | bg << 4 | (cell.attrs.bold ? 8 : 0) | fg);
  }

 private:
  // ANSI colour order to the PC's (1 blue in one, 4 in the other); -1 for anything else.
  static int PcColour(const VTermColor& c) {
    static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 8 ? kPc[c.indexed.idx] : -1;
  }

  std::unique_ptr<VTerm, decltype(&vterm_free)> vt_;
  VTermScreen* screen_;
};

TEST(AnsiExportInATerminal, EveryCharacterHasTheColoursOfTheView) {
  testing::TempDir dir;
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    const std::vector<Line> lines = RandomDocument(random);
    const VideoPage view = ViewOf(dir, lines);
    LineConverter converter(kExportAnsi);
    std::string exported;
    for (const Line& line : lines) {
      converter.Feed(exported, line.text);
      converter.EndLine(exported);
      exported += "\r\n";
    }
    Emulator terminal;
    terminal.Write(exported);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const int row = static_cast<int>(n) + 1;
      for (int col = 1; col <= lines[n].visible; ++col) {
        ASSERT_EQ(terminal.Attr(row, col), view.Attr(row + 1, col))
            << "line " << row << ", column " << col << ": " << ::testing::PrintToString(lines[n].text)
            << "\nexport: " << ::testing::PrintToString(exported);
      }
    }
  }
}

}  // namespace
}  // namespace tavix
