#include "batch/batch_modes.h"
#include "batch/in_order.h"
#include "batch/line_stream.h"
#include "document/build_up.h"

namespace tavix::batch {
namespace {

using Nanos = std::chrono::nanoseconds;

// How often paced output is written: about as often as a screen is shown.
constexpr Nanos kPaceStep{1'000'000'000 / 30};

// A canvas's rows are drawn in pieces of about this many cells, on threads once there are a
// few pieces: enough to be worth handing over, few enough that the pieces waiting take little.
constexpr std::size_t kPieceCells = 64 * 1024;

std::size_t CellsOf(const Canvas& canvas) {
  return static_cast<std::size_t>(canvas.Rows()) * static_cast<std::size_t>(canvas.Width());
}

// When each row of a document's canvas is done at `baud`, from the start of its bytes: once
// the last of the bytes that drew it has come (to a 30th of a second), and never before the
// row above. The time of all its bytes last.
std::vector<Nanos> RowTimes(const Document& doc, const MacroRules& macros, bool mono, int baud) {
  std::vector<Nanos> times;
  BuildUp up(doc, macros, mono);
  const Nanos end = TimeOf(up.Length(), baud);
  const auto note = [&](Nanos time) {
    const Canvas::Written rows = up.TakeChanged();
    if (static_cast<int>(times.size()) < rows.end) times.resize(static_cast<std::size_t>(rows.end));
    for (int r = rows.first; r < rows.end; ++r) times[static_cast<std::size_t>(r)] = time;
  };
  for (Nanos at = kPaceStep; at < end && !up.Refused(); at += kPaceStep) {
    up.ArriveTo(BytesBy(at, baud));
    note(at);
  }
  up.ArriveTo(up.Length());
  note(end);
  for (std::size_t r = 1; r < times.size(); ++r) times[r] = std::max(times[r], times[r - 1]);
  times.push_back(end);
  return times;
}

// Where a piece of --cat's output may end: not inside a character's UTF-8 bytes or an SGR
// sequence, which a terminal would then hold back half drawn.
std::size_t CutAt(std::string_view text, std::size_t at) {
  const std::size_t escape = text.rfind('\x1b', at == 0 ? 0 : at - 1);
  if (escape != std::string_view::npos && at > 0) {
    const std::size_t end = text.find('m', escape);
    if (end != std::string_view::npos && end >= at) at = end + 1;
  }
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return std::min(at, text.size());
}

class CatSink {
 public:
  CatSink(CatRenderer& renderer, Buffered& out) : renderer_(renderer), out_(out) {}
  void LineData(std::string_view piece) { AppendCapped(line_, piece); }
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

bool PlainCat(const BatchOptions& options, const BatchStreams& streams) {
  return options.colour == BatchOptions::kNever || (options.colour == BatchOptions::kAuto && !streams.outIsTerminal);
}

// Soft blink draws blinking cells in their visible phase: a stream does not change.
CatRun::CatRun(Session& s)
    : s_(s),
      renderer_(!s.options.mono, s.options.blink, s.macros, PlainCat(s.options, s.streams)),
      threads_(SpareThreads(s.options.jobs)) {}

Failure CatRun::File(const Where& in) {
  Input input(s_, in);
  TextShape shape;
  if (const int error = input.Open()) return {error, ""};
  if (const int error = input.Shape(shape)) return {error, input.SpoolFailed() ? s_.streams.spoolDir : ""};
  Document doc;
  if (Failure failed = ReadDocument(s_, input, doc); failed.error != 0) return failed;
  if (!s_.options.blinkGiven) renderer_.UseIce(doc.Ice());
  if (s_.options.baud != 0) return Paced(input, doc);
  const Canvas* canvas = doc.CanvasOf();
  if (canvas != nullptr && threads_ > 1 && CellsOf(*canvas) > 2 * kPieceCells) return Rows(*canvas);
  if (canvas != nullptr || !s_.options.viewLayout) {
    // As a caller's terminal shows it: every column, long lines wrapped.
    Buffered buffered(s_.out);
    const std::size_t room = CatRenderer::RowBytes(DrawnWidth(doc));
    Failure failed = DrawnRows(s_, input, doc, [&](std::span<const std::uint8_t> cells) {
      drawn_ = true;
      char* at = buffered.Reserve(room);
      buffered.Commit(renderer_.Row(cells, at));
      return buffered.failure == 0;
    });
    buffered.Flush();
    if (failed.error != 0) return failed;
    return {buffered.failure, buffered.failure != 0 ? std::string(kStandardOutput) : ""};
  }
  // The view's own layout of PCBoard lines: 79 columns and the overflow mark.
  Buffered buffered(s_.out);
  CatSink sink(renderer_, buffered);
  LineStream stream(sink);
  const int error = input.ReadText([&](std::string_view bytes) {
    drawn_ = true;
    stream.Feed(bytes);
    return buffered.failure == 0;
  });
  if (error == 0) stream.Finish();
  buffered.Flush();
  if (error != 0) return {error, ""};
  return {buffered.failure, std::string(kStandardOutput)};
}

// All of a canvas's cells are there before its first row is written (its last byte may take
// the cursor back to the top), so the drawing of its rows is what threads can share.
Failure CatRun::Rows(const Canvas& canvas) {
  const auto rows = static_cast<std::size_t>(canvas.Rows());
  const std::size_t perPiece = std::max<std::size_t>(1, kPieceCells / static_cast<std::size_t>(canvas.Width()));
  // Each thread with tables of its own.
  std::vector<CatRenderer> renderers;
  for (unsigned w = 0; w < threads_; ++w) renderers.push_back(renderer_.RowsAlike());
  std::vector<std::vector<std::uint8_t>> rooms(threads_);
  drawn_ = true;
  Buffered buffered(s_.out);
  InOrder((rows + perPiece - 1) / perPiece, perPiece * CatRenderer::RowBytes(canvas.Width()), threads_,
          [&](unsigned worker, std::size_t piece, char* at) {
            const std::size_t end = std::min(rows, (piece + 1) * perPiece);
            for (std::size_t r = piece * perPiece; r < end; ++r)
              at = renderers[worker].Row(DrawnRow(canvas, static_cast<int>(r), s_.options.mono, rooms[worker]), at);
            return at;
          },
          [&](std::string_view piece) {
            buffered.Append(piece);
            return buffered.failure == 0;
          });
  buffered.Flush();
  return {buffered.failure, buffered.failure != 0 ? std::string(kStandardOutput) : ""};
}

Failure CatRun::Paced(Input& input, const Document& doc) {
  const BatchStreams& streams = s_.streams;
  const std::vector<Nanos> times = RowTimes(doc, s_.macros, s_.options.mono, s_.options.baud);
  // Files come one after the other, as down one line.
  if (!paced_) paced_ = streams.now();
  const Nanos start = *paced_;
  std::string text;
  std::size_t row = 0;
  Nanos from = start;
  int error = 0;
  // A row's output spread over the time its bytes took to come.
  const auto write = [&](Nanos to) {
    std::size_t done = 0;
    for (Nanos at = from + kPaceStep; error == 0 && done < text.size(); at += kPaceStep) {
      const Nanos upTo = std::min(at, to);
      const std::size_t cut = upTo == to
                                  ? text.size()
                                  : CutAt(text, static_cast<std::size_t>(static_cast<double>(text.size()) *
                                                                         static_cast<double>((upTo - from).count()) /
                                                                         static_cast<double>((to - from).count())));
      if (cut == done) continue;
      streams.sleepUntil(upTo);
      error = s_.out.Write(std::string_view(text).substr(done, cut - done));
      done = cut;
    }
    from = std::max(from, to);
  };
  const RowFeed feed = [&](std::span<const std::uint8_t> cells) {
    drawn_ = true;
    text.resize(CatRenderer::RowBytes(static_cast<int>(cells.size() / 2)));
    text.resize(static_cast<std::size_t>(renderer_.Row(cells, text.data()) - text.data()));
    write(start + times[std::min(row++, times.size() - 1)]);
    return error == 0;
  };
  if (Failure failed = DrawnRows(s_, input, doc, feed); failed.error != 0) return failed;
  if (error != 0) return {error, std::string(kStandardOutput)};
  // The bytes that drew nothing more still take their time.
  *paced_ = start + times.back();
  if (streams.now() < *paced_) streams.sleepUntil(*paced_);
  return {};
}

}  // namespace tavix::batch
