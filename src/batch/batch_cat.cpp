#include "batch/batch_modes.h"
#include "batch/line_stream.h"
#include "console/console.h"
#include "console/cursor_text.h"
#include "document/render_line.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "text/cp437.h"
#include "text/sgr.h"

namespace tavix::batch {

// A screen nobody sees: each line is drawn on its first row by the viewer's own code and
// read back from there.
struct CatRun::Screen {
  Screen(Dos& dos, const BatchOptions& o, MacroDate today)
      : machine(backend, dos), con(machine), text(con, state.printColour), ctx{con, state, text, colour, macros, today} {
    state.colourMode = !o.mono;
  }
  ScriptedBackend backend;
  Machine machine;
  Console con;
  ProgramState state;
  CursorText text;
  Colour colour{7, 0};
  MacroStates macros;
  RenderContext ctx;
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
    screen_.state.printColour = screen_.colour;
    const int covered = RenderLine(screen_.ctx, std::move(line_), 1);
    line_.clear();
    const VideoPage& video = screen_.machine.Video();
    std::optional<std::uint8_t> last;
    row_.clear();
    for (int col = 1; col <= covered; ++col) {
      AppendSgr(row_, last, video.Attr(1, col), false, blink_);
      last = video.Attr(1, col);
      row_ += Cp437ToUtf8(video.Char(1, col));
    }
    if (covered > 0) row_ += "\x1b[0m";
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

Failure CatRun::File(const Where& in) {
  Input input(s_, in);
  if (const int error = input.Open()) return {error, ""};
  Buffered buffered(out_);
  CatSink sink(*screen_, buffered, s_.options.blink);
  LineStream stream(sink);
  const int error = input.ReadAll([&](std::string_view bytes) {
    drawn_ = true;
    stream.Feed(bytes);
    return buffered.failure == 0;
  });
  if (error == 0) stream.Finish();
  buffered.Flush();
  if (error != 0) return {error, ""};
  return {buffered.failure, std::string(kStandardOutput)};
}

// Nothing for a run that drew nothing, so a file that could not be read leaves standard
// output empty.
int CatRun::Finish() { return drawn_ ? out_.Write("\x1b[0m") : 0; }

}  // namespace tavix::batch
