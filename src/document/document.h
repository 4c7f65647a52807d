#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <optional>

#include "canvas/canvas.h"
#include "dialects/decoder.h"
#include "dialects/registry.h"
#include "document/line_index.h"
#include "dos/dos.h"
#include "text/macros.h"

namespace tavix {

class FileServices;

// How a file is to be read: in the dialect asked for, or in the one it is found to be written
// in; what its macros show.
// How much of a file decides its dialect: all of any but a very large file, whose first page
// must not wait for a scan of it all; every mode reads the same, so a file is one dialect.
inline constexpr std::uint64_t kDialectScan = 16u << 20;

struct Reading {
  std::optional<Dialect> from;
  MacroRules macros;
  bool canvas = false;   // a PCBoard file drawn as a caller's terminal shows it too
  bool drawText = true;  // plain text drawn now: false leaves it to LineCanvas, line by line
  std::uint64_t scan = kDialectScan;
  bool draw = true;  // false: the dialect is found, nothing is drawn
  // false: found and drawn as if the file had no SAUCE record (which it still keeps)
  bool sauceHints = true;
};

// A display file as it lay on disk when loaded, with its lines. A large file is mapped, not
// read, and its lines are counted as they are asked for (or by CountSome while the viewer
// waits), so that its first page shows at once. A SAUCE record after the text (with its mark
// and comment block) is kept apart: it is no part of any line.
//
// A PCBoard file is lines, drawn by the view's own line layout. A file of any other dialect,
// and a PCBoard file with raw ANSI sequences, is drawn as a caller's terminal shows it: a
// canvas, whose rows are the document's lines.
class Document {
 public:
  // Loads the named file; 0, or the code of the failure (53, 62, 7, the code the open or the
  // read set, or kRefused with the reason in Problem()). A failure leaves no usable document.
  int Load(FileServices& files, std::string_view name, const Reading& reading = {});
  static constexpr int kRefused = 1000;
  // The same for bytes already read: a file's whole content. 0 or kRefused.
  int Take(FileBytes bytes, const Reading& reading);
  const std::string& Problem() const { return problem_; }

  // The dialect it is read in, and why ("--from", "SAUCE 1/1", "412 ANSI sequences").
  Dialect DialectOf() const { return dialect_; }
  const std::string& Reason() const { return reason_; }
  // The canvas of a document drawn as one; none for PCBoard lines.
  const Canvas* CanvasOf() const { return canvas_ ? &*canvas_ : nullptr; }
  // How its dialect's reader draws it (the width, iCE colours, LF lines), and whether raw ANSI
  // sequences stand in it.
  const DecodeOptions& Options() const { return options_; }
  bool HasAnsi() const { return ansi_; }
  // Whether bit 7 of an attribute is a bright background: the record's iCE flag (unless its
  // hints are ignored), or what the file itself switched.
  bool Ice() const { return canvas_ ? canvas_->Ice() : options_.ice; }

  // Whether every line has been counted.
  bool Counted() const { return canvas_ || index_.Done(); }
  // Counts on over about `bytes` more of the file.
  void CountSome(std::uint64_t bytes) const;
  // All lines: counts them first when that is not done yet.
  std::int64_t LineCount() const;
  // Whether line n exists, counting only as far as it takes to know.
  bool HasLine(std::int64_t n) const;
  // Line n (1 to LineCount) without its line end and without the byte that follows a CR before
  // it; line 0 and lines beyond the text are empty.
  std::string GetLine(std::int64_t n) const;
  // The last n lines (fewer when there are fewer), in order, found from the end without
  // counting the lines before them.
  std::vector<std::string> LastLines(std::int64_t n) const;

  std::uint64_t Size() const { return bytes_.size; }
  // The bytes its lines and canvas are drawn from: all before the SAUCE record's mark.
  std::string_view Content() const {
    return {reinterpret_cast<const char*>(bytes_.begin()), static_cast<std::size_t>(length_)};
  }
  // Where line n of the text lies in Content(), also in a document drawn as a canvas (whose
  // lines are its rows): from its first byte to the end of its text, before its line end;
  // none past the last line.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> TextLine(std::int64_t n) const;
  // Whether the lines end with LF alone.
  bool LfLines() const { return index_.LfLines(); }
  // The mark, comment block and record of its SAUCE record as the file had them; empty without.
  std::string_view Sauce() const { return sauce_; }
  // Changes when the lines had to be read anew: a file taken at first for one of LF lines
  // turned out to hold a CR LF further on, or the other way round.
  unsigned Layout() const { return layout_; }

  // Files up to this size are counted whole when loaded.
  static constexpr std::uint64_t kCountedAtLoad = 8u << 20;

 private:
  // Takes the line ends as what the counting so far has shown, when that differs.
  void Settle() const;
  // Whether line n of the text exists, counting only as far as it takes to know.
  bool HasTextLine(std::int64_t n) const;
  void Index(bool lfLines) const;

  void Clear();
  int Refuse(const std::string& why);
  // Draws the document as a caller's terminal shows it, when it is to be a canvas.
  int Draw(const Reading& reading, const std::string& sauce);

  FileBytes bytes_;
  std::string sauce_;
  Dialect dialect_ = Dialect::kPcboard;
  std::string reason_, problem_;
  std::optional<Canvas> canvas_;
  DecodeOptions options_;
  bool ansi_ = false;
  std::uint64_t length_ = 0;   // the document: the bytes before the SAUCE record's mark, or all
  std::uint64_t textEnd_ = 0;  // its text: less trailing zeros and one end-of-file mark before them
  // Line ends are read off the file as it is counted; a guess from its start stands until then.
  mutable LineIndex index_;
  mutable unsigned layout_ = 0;
};

}  // namespace tavix
