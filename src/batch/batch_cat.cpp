#include "batch/batch_modes.h"
#include "batch/line_stream.h"

namespace tavix::batch {
namespace {

class CatSink {
 public:
  CatSink(CatRenderer& renderer, Buffered& out) : renderer_(renderer), out_(out) {}
  void LineData(std::string_view piece) {
    if (line_.size() < kCatLineCap) line_.append(piece.substr(0, kCatLineCap - line_.size()));
  }
  void LineEnd() {
    char* at = out_.Reserve(CatRenderer::kMaxLineBytes);
    out_.Commit(renderer_.Line(line_, at));
    line_.clear();
  }

 private:
  CatRenderer& renderer_;
  Buffered& out_;
  std::string line_;
};

}  // namespace

// Soft blink draws blinking cells in their visible phase: a stream does not change.
CatRun::CatRun(Session& s, Output& out)
    : s_(s), out_(out), renderer_(!s.options.mono, s.options.blink, s.streams.today) {}

int CatRun::File(const Where& in) {
  int handle = 0, error = 0;
  s_.files.OpenFile(in.given, 0, 2, handle, error);
  if (error != 0) return error;
  Buffered buffered(out_);
  CatSink sink(renderer_, buffered);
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
