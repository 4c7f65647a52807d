#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "dialects/decoder.h"
#include "dialects/encoder.h"
#include "dialects/registry.h"
#include "text/macros.h"

namespace tavix {

// A PCBoard document's lines, or plain text's, drawn as a caller's terminal shows them, line
// after line as the board's rules cut them: PCBoard's macros replaced and its colour codes
// (and any raw ANSI sequences) applied, plain text's every byte a glyph; each line ended by
// CR LF, so that a line wraps at the width and a line of exactly the width takes one row.
class LineCanvas {
 public:
  // `dialect` is kPcboard or kText. PCBoard's macros go as `macros` says. In mono every
  // PCBoard colour code gives coded text's attribute (02h), as the view's mono does.
  LineCanvas(Dialect dialect, const DecodeOptions& options, MacroRules macros, bool mono = false);

  void Line(std::string line);
  // The same for a line in the caller's buffer, which keeps its room (and the macros
  // replaced): for a stream of lines, without an allocation each.
  void Draw(std::string& line);
  // A line in steps, as it arrives: Prepare gives its text as it is drawn (macros replaced,
  // in mono its codes made coded text's), to be fed in pieces split anywhere and ended.
  // Every line is prepared, in order, once.
  std::string Prepare(std::string line);
  void Feed(std::string_view piece) { decoder_->Feed(piece); }
  void EndLine() { decoder_->EndLine(); }
  Canvas::Written TakeWritten() { return decoder_->TakeWritten(); }
  void Finish() { decoder_->Finish(); }
  bool Refused() const { return decoder_->Refused(); }
  const std::string& Message() const { return decoder_->Message(); }
  const Canvas& canvas() const { return decoder_->canvas(); }
  Canvas TakeCanvas() { return decoder_->TakeCanvas(); }
  // The rows done, handed to `take` and dropped; for lines without ANSI sequences, which
  // cannot go back up.
  template <typename Take>
  void TakeDone(Take take) {
    decoder_->TakeRowsAbove(take);
  }

 private:
  void PrepareInPlace(std::string& line);

  Dialect dialect_;
  bool mono_;
  MacroRules macros_;
  MacroStates states_;
  std::unique_ptr<Decoder> decoder_;
};

// Where the macros of a PCBoard document stand whole on its canvas drawn with them kept
// (`kept`), found against the same drawn with them marked (MacroMode::kMark): the cell of each
// one's first "@", in order. Text that only spells a macro there (a code between its letters,
// a cursor moved into it) is none of them.
std::vector<CellPlace> MacroCells(const Canvas& kept, const Canvas& marked);

}  // namespace tavix
