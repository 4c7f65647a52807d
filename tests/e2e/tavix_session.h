#pragma once
// Shared pieces of the Tavix end-to-end tests: fixtures in a temporary directory, the
// program started in a pty, and screens described as PC cells to compare against.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/glyphs.h"
#include "e2e/pty_terminal.h"

namespace e2e {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  // Writes raw bytes; returns the full path.
  std::string Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string path_;
};

// CP437 lines joined with CR LF, the last one ended too.
std::string CrLf(const std::vector<std::string>& lines);

// Tavix started in `dir` with `args`, in a 80x25 pty unless told otherwise.
Launch TavixLaunch(const TempDir& dir, std::vector<std::string> args, int rows = 25, int cols = 80);
// `script` run by /bin/sh in `dir`, with $TAVIX naming the program.
Launch ShellLaunch(const TempDir& dir, const std::string& script, int rows = 25, int cols = 80);

// A PC cell: a CP437 glyph and an attribute byte.
struct PcCell {
  char32_t ch = U' ';
  int attr = 0x07;
};
using PcRow = std::vector<PcCell>;  // 80 cells

// Where the page is on a terminal: the rows above it and the columns left of it.
struct PageAt {
  int rows = 0, cols = 0;
};

// The emulator's cell read back as a PC attribute; -1 when its colours are not PC colours
// sent as indexed SGR (a default colour, a direct colour, a background of 8 or more).
int PcAttr(const Cell& cell);

PcRow Blank(int attr = 0x07);
// Puts CP437 `text` at 1-based column `col`.
void Put(PcRow& row, int col, std::string_view cp437, int attr);
void PutGlyphs(PcRow& row, int col, std::u32string_view text, int attr);

// Empty when row `row` of the page holds `expected`; otherwise every differing cell.
std::string RowDiff(const PtyTerminal& t, int row, const PcRow& expected, PageAt at = {});
std::string RowsDiff(const PtyTerminal& t, int first_row, const std::vector<PcRow>& expected, PageAt at = {});

// Row 1 while `name` is shown; the 20 credit characters are read from the terminal, since
// their wording is free.
PcRow TitleRow(const PtyTerminal& t, int row, std::string_view name, PageAt at = {});
// Row 25 waiting for a command, with the last line shown and the line count. The mouse
// pointer, unless `pointer_col` is 0, sits on row 25 where the last click left it.
PcRow StatusRow(int last, int count, int pointer_col = 20);
// The driver's text pointer: the cell keeps its character, the attribute is inverted.
int PointerAttr(int attr);

// The terminal is as a shell wants it back: cooked, echoing, signals on, normal screen,
// no mouse reporting, cursor shown, default colours. Empty when so.
std::string RestoreProblems(const PtyTerminal& t);

// A file's bytes, or empty when it cannot be read.
std::string Slurp(const std::string& path);

// The exit status of a wait status, or minus the signal that ended the child.
int ExitCode(int status);

// A document of kNumberedLines lines "Line N of the scrolling test", in 07h.
inline constexpr int kNumberedLines = 60;
std::string NumberedLine(int n);
std::string NumberedDocument();
// Empty when rows 2-24 show lines first..first+22 of it and row 25 names the last of them,
// with the pointer at `pointer_col`; otherwise every differing cell.
std::string NumberedViewDiff(const PtyTerminal& t, int first, int pointer_col = 20, PageAt at = {});

// Starts the program and waits until its first page is drawn with `count` lines loaded, up to
// the status line and the mouse pointer on it; a page that does not come fails the test there.
std::unique_ptr<PtyTerminal> StartViewing(const Launch& launch, int count, PageAt at = {}, CallSite where = {});

}  // namespace e2e
