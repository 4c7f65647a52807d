#include "e2e/tavix_session.h"

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/test_run.h"
#include "support/title_text.h"

namespace e2e {
namespace {

// The PC orders colour bits blue, green, red; ANSI red, green, blue.
int SwapRedBlue(int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

std::vector<std::string> BaseEnv(const TempDir& dir) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + dir.Path(),
                                  std::string("TAVIX=") + TAVIX_BINARY};
  // The mark by which the guard's sweeper knows what the test started.
  if (const std::string mark = tavix::testing::TestRunEntry(); !mark.empty()) env.push_back(mark);
  return env;
}

std::string Describe(const PcCell& c) {
  char buf[48];
  if (c.attr < 0)
    std::snprintf(buf, sizeof buf, "U+%04X/not a PC colour", static_cast<unsigned>(c.ch));
  else
    std::snprintf(buf, sizeof buf, "U+%04X/%02Xh", static_cast<unsigned>(c.ch), c.attr);
  return buf;
}

}  // namespace

TempDir::TempDir() {
  std::string tmpl = tavix::testing::TestRunDir() + "/tavix-e2e-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
  const std::string full = path_ + "/" + name;
  std::ofstream f(full, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + full);
  return full;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

Launch TavixLaunch(const TempDir& dir, std::vector<std::string> args, int rows, int cols) {
  Launch l;
  l.argv = {TAVIX_BINARY};
  l.argv.insert(l.argv.end(), args.begin(), args.end());
  l.env = BaseEnv(dir);
  l.cwd = dir.Path();
  l.rows = rows;
  l.cols = cols;
  return l;
}

Launch ShellLaunch(const TempDir& dir, const std::string& script, int rows, int cols) {
  Launch l;
  l.argv = {"/bin/sh", "-c", script};
  l.env = BaseEnv(dir);
  l.cwd = dir.Path();
  l.rows = rows;
  l.cols = cols;
  return l;
}

int PcAttr(const Cell& cell) {
  if (cell.fg < 0 || cell.fg > 15 || cell.bg < 0 || cell.bg > 7) return -1;
  return SwapRedBlue(cell.fg & 7) | (cell.fg & 8) | (SwapRedBlue(cell.bg) << 4) | (cell.blink ? 0x80 : 0);
}

PcRow Blank(int attr) { return PcRow(80, PcCell{U' ', attr}); }

void Put(PcRow& row, int col, std::string_view cp437, int attr) { PutGlyphs(row, col, Glyphs(cp437), attr); }

void PutGlyphs(PcRow& row, int col, std::u32string_view text, int attr) {
  for (char32_t c : text) {
    if (col >= 1 && col <= 80) row[static_cast<size_t>(col - 1)] = PcCell{c, attr};
    ++col;
  }
}

std::string RowDiff(const PtyTerminal& t, int row, const PcRow& expected, PageAt at) {
  std::string out;
  int shown = 0;
  for (int col = 1; col <= 80; ++col) {
    const Cell got = t.At(row + at.rows, col + at.cols);
    const PcCell want = expected[static_cast<size_t>(col - 1)];
    const PcCell have{got.ch, PcAttr(got)};
    if (have.ch == want.ch && have.attr == want.attr) continue;
    if (shown++ < 6) out += " col " + std::to_string(col) + ": got " + Describe(have) + " want " + Describe(want) + ";";
  }
  if (out.empty()) return out;
  return "row " + std::to_string(row) + " [" + t.RowUtf8(row + at.rows) + "]" + out +
         (shown > 6 ? " (" + std::to_string(shown) + " cells differ)" : "") + "\n";
}

std::string RowsDiff(const PtyTerminal& t, int first_row, const std::vector<PcRow>& expected, PageAt at) {
  std::string out;
  for (size_t i = 0; i < expected.size(); ++i) out += RowDiff(t, first_row + static_cast<int>(i), expected[i], at);
  return out;
}

PcRow TitleRow(const PtyTerminal& t, int row, std::string_view name, PageAt at) {
  PcRow r = Blank(0x70);
  Put(r, 1, tavix::testing::ExpectedTitleText().substr(0, 15), 0x70);
  for (int col = 16; col <= 35; ++col)
    r[static_cast<size_t>(col - 1)] = PcCell{t.At(row + at.rows, col + at.cols).ch, 0x70};
  Put(r, 36, " \xFE ", 0x70);
  Put(r, 39, name.substr(0, 41), 0x70);
  return r;
}

int PointerAttr(int attr) { return (attr & 0x77) ^ 0x77; }

PcRow StatusRow(int last, int count, int pointer_col) {
  PcRow r = Blank(0x70);
  Put(r, 1, "Command: [ ]    (\x18/\x19/\x1E/\x1F/A/C/D/H/M/T/Q/X|Esc)", 0x70);
  Put(r, 11, "_", 0xF4);
  char num[48];
  std::snprintf(num, sizeof num, "Line %5d of %5d", last, count);
  Put(r, 60, num, 0x70);
  if (pointer_col > 0) {
    PcCell& p = r[static_cast<size_t>(pointer_col - 1)];
    p.attr = PointerAttr(p.attr);
  }
  return r;
}

// Whether the last DECSTBM in `output`, if any, gives the scroll region back to the whole screen.
bool LastScrollRegionIsWhole(std::string_view output) {
  std::string_view last;
  for (std::size_t at = output.find("\x1b["); at != std::string_view::npos; at = output.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';')) ++end;
    if (end < output.size() && output[end] == 'r') last = output.substr(at + 2, end - at - 2);
  }
  return last.empty() || last == ";";
}

std::string RestoreProblems(const PtyTerminal& t) {
  std::string out;
  const LineModes m = t.Modes();
  if (!m.icanon) out += " line editing (ICANON) left off;";
  if (!m.echo) out += " ECHO left off;";
  if (!m.isig) out += " ISIG left off;";
  if (t.AltScreen()) out += " still on the alternate screen;";
  if (t.MouseMode() != 0) out += " mouse reporting left on;";
  if (!t.CursorVisible()) out += " cursor left hidden;";
  if (!t.PenIsDefault()) out += " colours not reset;";
  if (!LastScrollRegionIsWhole(t.Output())) out += " scroll region left set;";
  return out;
}

std::string NumberedLine(int n) { return "Line " + std::to_string(n) + " of the scrolling test"; }

std::string NumberedDocument() {
  std::vector<std::string> lines;
  for (int i = 1; i <= kNumberedLines; ++i) lines.push_back(NumberedLine(i));
  return CrLf(lines);
}

std::string NumberedViewDiff(const PtyTerminal& t, int first, int pointer_col, PageAt at) {
  std::string out;
  for (int r = 2; r <= 24; ++r) {
    PcRow want = Blank(0x07);
    Put(want, 1, NumberedLine(first + r - 2), 0x07);
    out += RowDiff(t, r, want, at);
  }
  return out + RowDiff(t, 25, StatusRow(first + 22, kNumberedLines, pointer_col), at);
}

std::unique_ptr<PtyTerminal> StartViewing(const Launch& launch, int count, PageAt at, CallSite where) {
  auto t = std::make_unique<PtyTerminal>(launch);
  char field[16];
  std::snprintf(field, sizeof field, "%5d", count);
  const std::u32string want(field, field + 5);
  // The status line comes last in the page, and the mouse pointer on it, where there is a
  // mouse, last of all.
  t->WaitFor(
      [&] {
        const int row = 25 + at.rows, col = at.cols;
        return t->AltScreen() && t->Row(row).substr(static_cast<size_t>(73 + col), 5) == want &&
               t->At(row, 11 + col).ch == U'_' &&
               (t->MouseMode() == 0 || PcAttr(t->At(row, 20 + col)) == PointerAttr(0x70));
      },
      "a view of " + std::to_string(count) + " lines, its status line and pointer drawn", 5s, where);
  return t;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

}  // namespace e2e
