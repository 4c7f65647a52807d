// Target for drawing a document line: macro substitution, then colour codes and the cut at
// column 79 with the overflow marker. Whatever the line, the drawn characters are the line
// with its macros replaced and its codes removed, nothing outside the row and the status
// line's indicator field changes, the indicator shows the paging states, and ShownText gives
// the characters drawn.
// Input: one byte of settings (mono, the P and Q states before), the rest is the line.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/cursor_text.h"
#include "document/render_line.h"
#include "fuzz/fuzz_check.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/null_dos.h"

namespace {

using namespace tavix;

constexpr int kRow = 5;
constexpr std::uint8_t kUntouchedChar = 0xFA, kUntouchedAttr = 0x5A;

// The text a line shows: each "@X" with two digits (missing ones at the end count as "0")
// taken out, found left to right.
std::string CodesTakenOut(const std::string& line) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    const bool code = line[i] == '@' && i + 1 < line.size() && line[i + 1] == 'X' &&
                      hex(i + 2 < line.size() ? line[i + 2] : '0') && hex(i + 3 < line.size() ? line[i + 3] : '0');
    if (code)
      i += 4;
    else
      out += line[i++];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t settings = data[0];
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

  testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine(backend, dos);
  Console con(machine);
  VideoPage& page = machine.Video();
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) page.Char(r, c) = kUntouchedChar, page.Attr(r, c) = kUntouchedAttr;
  ProgramState state;
  state.colourMode = (settings & 1) == 0;
  CursorText text(con, state.printColour);
  Colour colour{settings >> 4 & 15, settings >> 1 & 7};
  MacroStates macros{(settings & 2) != 0, (settings & 4) != 0};
  const MacroDate today{1991, 1, 5};

  std::string substituted = line;
  MacroStates expectedStates = macros;
  SubstituteMacros(substituted, expectedStates, today);
  const std::string shown = CodesTakenOut(substituted);
  // What search looks in: the characters drawn, before the mark.
  FUZZ_CHECK(ShownText(line, today) == shown.substr(0, 79));

  RenderContext ctx{con, state, text, colour, macros, today};
  const int covered = RenderLine(ctx, line, kRow);

  FUZZ_CHECK(macros.p == expectedStates.p && macros.q == expectedStates.q);
  FUZZ_CHECK(covered == (shown.size() > 79 ? 80 : static_cast<int>(shown.size())));
  for (int c = 1; c <= kScreenCols; ++c) {
    const std::uint8_t ch = page.Char(kRow, c);
    if (c <= covered && !(covered == 80 && c == 80))
      FUZZ_CHECK(ch == static_cast<std::uint8_t>(shown[static_cast<std::size_t>(c - 1)]));
    else if (c == 80 && covered == 80)
      FUZZ_CHECK(ch == 0xF1);
    else
      FUZZ_CHECK(ch == kUntouchedChar && page.Attr(kRow, c) == kUntouchedAttr);
  }
  const std::string indicator = IndicatorField(macros);
  for (int r = 1; r <= kScreenRows; ++r) {
    if (r == kRow) continue;
    for (int c = 1; c <= kScreenCols; ++c) {
      if (r == 25 && c >= 52 && c <= 55) {
        FUZZ_CHECK(page.Char(r, c) == static_cast<std::uint8_t>(indicator[static_cast<std::size_t>(c - 52)]));
        continue;
      }
      FUZZ_CHECK(page.Char(r, c) == kUntouchedChar && page.Attr(r, c) == kUntouchedAttr);
    }
  }
  return 0;
}
