/*
 * Lines are drawn one after another through a single decoder: each is prepared, fed and ended.
 * Macro state carries over from line to line, so their order matters. Apart from that, two
 * finished canvases are compared cell by cell to find macros.
 */
#include "document/line_canvas.h"

#include <algorithm>
#include <utility>

#include "text/code_digits.h"

namespace tavix {
namespace {

// Every byte as its glyph: nothing in a line is a control.
class GlyphLines : public Decoder {
 public:
  explicit GlyphLines(const DecodeOptions& options) : Decoder(options) {}
  void Feed(std::string_view bytes) override { term_.PutRun(bytes); }
};

// Every colour code as "@X02", its digits read as the line layout reads them (a digit past
// the end of the line counts as "0").
void MonoCodes(std::string& line) {
  for (std::size_t at = line.find("@X"); at != std::string::npos; at = line.find("@X", at + 1)) {
    const auto digit = [&](std::size_t i) { return i < line.size() ? line[i] : '0'; };
    if (CodeDigitValue(digit(at + 2)) < 0 || CodeDigitValue(digit(at + 3)) < 0) continue;
    // A code cut short by the line's end is completed, so the line can grow: "@X1" has one digit
    // to replace and becomes "@X02".
    line.replace(at + 2, std::min<std::size_t>(2, line.size() - at - 2), "02");
    at += 3;
  }
}

}  // namespace

LineCanvas::LineCanvas(Dialect dialect, const DecodeOptions& options, MacroRules macros, bool mono)
    : dialect_(dialect),
      mono_(mono),
      macros_(std::move(macros)),
      decoder_(dialect == Dialect::kText ? std::make_unique<GlyphLines>(options) : MakeDecoder(dialect, options)) {}

std::string LineCanvas::Prepare(std::string line) {
  PrepareInPlace(line);
  return line;
}

void LineCanvas::PrepareInPlace(std::string& line) {
  if (dialect_ == Dialect::kPcboard) SubstituteMacros(line, states_, macros_);
  // Runs after the macros are replaced, so a colour code within a replacement turns to 02 too.
  if (dialect_ == Dialect::kPcboard && mono_) MonoCodes(line);
}

void LineCanvas::Line(std::string line) { Draw(line); }

void LineCanvas::Draw(std::string& line) {
  PrepareInPlace(line);
  decoder_->Feed(line);
  decoder_->EndLine();
}

std::vector<CellPlace> MacroCells(const Canvas& kept, const Canvas& marked) {
  std::vector<CellPlace> places;
  const int rows = std::min(kept.Rows(), marked.Rows());
  const int width = std::min(kept.Width(), marked.Width());
  for (int r = 0; r < rows; ++r) {
    const std::span<const Cell> a = kept.Row(r), b = marked.Row(r);
    for (int c = 0; c < width; ++c) {
      if (a[c].ch != '@') continue;
      std::string text;  // as far as the longest macro reaches
      for (int i = c; i < width && text.size() < 16; ++i) text += static_cast<char>(a[i].ch);
      const auto n = static_cast<int>(MacroLengthAt(text));
      if (n == 0) continue;
      bool marks = b[c].ch == '@' && b[c + n - 1].ch == '@';
      // Between the "@"s a marked letter has bit 20h set: "U" (55h) must stand as "u" (75h). A
      // digit has that bit already and must be equal on both canvases.
      for (int i = c + 1; i < c + n - 1 && marks; ++i) marks = b[i].ch == (a[i].ch | 0x20);
      if (!marks) continue;
      places.push_back({r, c});
      // With the loop's own step this passes the closing "@", which therefore cannot open another
      // macro.
      c += n - 1;
    }
  }
  return places;
}

}  // namespace tavix
