#include "batch/batch_modes.h"
#include "batch/line_stream.h"
#include "picture/cell_rows.h"
#include "terminal/cp437.h"
#include "terminal/sgr.h"

namespace tavix::batch {

// The cells of the pictures, so --cat and they draw alike.
struct CatRun::Screen {
  Screen(Dos& dos, const BatchOptions& o, MacroDate today) : cells(dos, o.mono, today) {}
  CellRows cells;
};

namespace {

class CatSink {
 public:
  // Soft blink draws blinking cells in their visible phase: a stream does not change.
  CatSink(CatRun::Screen& screen, Buffered& out, BlinkMode blink) : screen_(screen), out_(out), blink_(blink) {}
  void LineData(std::string_view piece) {
    if (line_.size() < kCatLineCap) line_.append(piece.substr(0, kCatLineCap - line_.size()));
  }
  void LineEnd() {
    const CellRow& cells = screen_.cells.Draw(std::move(line_));
    line_.clear();
    std::optional<std::uint8_t> last;
    row_.clear();
    for (int col = 1; col <= cells.covered; ++col) {
      AppendSgr(row_, last, cells.Attr(col), false, blink_);
      last = cells.Attr(col);
      row_ += Cp437ToUtf8(cells.Char(col));
    }
    if (cells.covered > 0) row_ += "\x1b[0m";
    row_ += '\n';
    out_.Append(row_);
  }

 private:
  CatRun::Screen& screen_;
  Buffered& out_;
  BlinkMode blink_;
  std::string line_;
  std::string row_;
};

}  // namespace

CatRun::CatRun(Session& s, Output& out)
    : s_(s), out_(out), screen_(std::make_unique<Screen>(s.dos, s.options, s.streams.today)) {}

CatRun::~CatRun() = default;

int CatRun::File(const Where& in) {
  int handle = 0, error = 0;
  s_.files.OpenFile(in.given, 0, 2, handle, error);
  if (error != 0) return error;
  Buffered buffered(out_);
  CatSink sink(*screen_, buffered, s_.options.blink);
  LineStream stream(sink);
  error = ReadAll(s_.dos, handle, [&](std::string_view bytes) {
    stream.Feed(bytes);
    return buffered.failure == 0;
  });
  if (error == 0) stream.Finish();
  buffered.Flush();
  return error != 0 ? error : buffered.failure;
}

int CatRun::Finish() { return out_.Write("\x1b[0m"); }

}  // namespace tavix::batch
