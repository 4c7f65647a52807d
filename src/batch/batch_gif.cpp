// --gif: a picture whose blinking cells blink, or a file played as it came over a modem.
#include <chrono>

#include "batch/batch_modes.h"
#include "document/build_up.h"
#include "picture/gif_picture.h"

namespace tavix::batch {
namespace {

// The VGA blinks about 1.9 times a second; as the view's soft blink, in whole hundredths.
constexpr std::uint64_t kShownPhase = 27, kHiddenPhase = 26;

std::span<const std::uint8_t> Bytes(std::span<const Cell> row) {
  return {reinterpret_cast<const std::uint8_t*>(row.data()), row.size() * sizeof(Cell)};
}

// The pens of a frame: the look's, in mono coded text's (as DrawnRows has it), and in blink's
// hidden phase a blinking cell its background alone.
GifPicture::Pens PensFor(BlinkMode blink, bool mono, bool hidden) {
  GifPicture::Pens pens;
  for (std::size_t a = 0; a < pens.size(); ++a) {
    CellPen pen = PenOf(static_cast<std::uint8_t>(mono && a != 0x07 ? 0x02 : a), blink);
    if (hidden && pen.blink) pen.fg = pen.bg;
    pens[a] = pen;
  }
  return pens;
}

// A canvas's rows for a picture of `rows` of them: those it lacks are blank.
class CanvasRows {
 public:
  explicit CanvasRows(int width) : blank_(static_cast<std::size_t>(width)) {}
  GifPicture::Rows Of(const Canvas& canvas) const {
    return [this, &canvas](int row) { return row < canvas.Rows() ? Bytes(canvas.Row(row)) : Bytes(blank_); };
  }

 private:
  std::vector<Cell> blank_;
};

// The cells that look otherwise in blink's hidden phase: a glyph with pixels in its own colour.
CellRect BlinkingCells(const Canvas& canvas, const ConsoleFont& font, const GifPicture::Pens& pens) {
  std::array<bool, 256> lit{};
  for (int code = 0; code < 256; ++code)
    for (int y = 0; y < font.height && !lit[static_cast<std::size_t>(code)]; ++y)
      for (int b = 0; b < font.BytesPerRow(); ++b)
        if (font.GlyphRow(static_cast<std::uint8_t>(code), y)[b] != 0) lit[static_cast<std::size_t>(code)] = true;
  CellRect rect{canvas.Rows(), canvas.Width(), 0, 0};
  for (int r = 0; r < canvas.Rows(); ++r) {
    const std::span<const Cell> row = canvas.Row(r);
    for (int c = 0; c < canvas.Width(); ++c) {
      const Cell cell = row[static_cast<std::size_t>(c)];
      const CellPen pen = pens[cell.attr];
      if (!pen.blink || pen.fg == pen.bg || !lit[cell.ch]) continue;
      rect = {std::min(rect.top, r), std::min(rect.left, c), std::max(rect.bottom, r + 1), std::max(rect.right, c + 1)};
    }
  }
  return rect;
}

// A frame of a build-up: what changed, once `bytes` had come, at `time` (hundredths of a second).
struct Step {
  CellRect rect;
  std::uint64_t bytes = 0, time = 0;
};

// How a document builds up at `baud`: the empty screen before anything came; at every frame
// time (a 30th of a second, in whole hundredths) at which the cells shown have changed, the
// rectangle around what changed; and when the last byte has come, the whole drawing (a frame
// of the first cell when that changed nothing), held. The picture's rows are the most the
// canvas ever had; `used` marks the characters shown.
struct Plan {
  std::vector<Step> steps;
  int rows = 0;
  std::array<bool, 256> used{};
  Failure failed;
  bool tooTall = false;
};

// The hundredths of a second at which frame k of a 30th of a second falls.
constexpr std::uint64_t FrameTime(std::uint64_t k) { return (10 * k + 1) / 3; }

Plan PlanBuildUp(const Document& doc, const MacroRules& macros, bool mono, int baud, int mostRows) {
  Plan plan;
  BuildUp up(doc, macros, mono);
  const int width = up.canvas().Width();
  const std::uint64_t end =
      (up.Length() * 2000 + static_cast<std::uint64_t>(baud)) / (2 * static_cast<std::uint64_t>(baud));
  std::vector<std::vector<Cell>> shown;  // the cells the frames so far have drawn
  plan.used[0x20] = true;                // the blank of rows not drawn yet
  // The rectangle of what differs from shown among `rows`, shown made the same.
  const auto changes = [&](Canvas::Written rows) {
    CellRect rect{rows.end, width, 0, 0};
    const Canvas& canvas = up.canvas();
    plan.rows = std::max(plan.rows, canvas.Rows());
    if (static_cast<int>(shown.size()) < rows.end)
      shown.resize(static_cast<std::size_t>(rows.end), std::vector<Cell>(static_cast<std::size_t>(width)));
    for (int r = rows.first; r < rows.end; ++r) {
      std::vector<Cell>& was = shown[static_cast<std::size_t>(r)];
      for (int c = 0; c < width; ++c) {
        const Cell now = r < canvas.Rows() ? canvas.At(r, c) : Cell{};
        if (now == was[static_cast<std::size_t>(c)]) continue;
        was[static_cast<std::size_t>(c)] = now;
        plan.used[now.ch] = true;
        rect = {std::min(rect.top, r), std::min(rect.left, c), std::max(rect.bottom, r + 1),
                std::max(rect.right, c + 1)};
      }
    }
    return rect;
  };
  if (end > 0) plan.steps.push_back({{}, 0, 0});
  for (std::uint64_t k = 1; FrameTime(k) < end; ++k) {
    up.ArriveTo(BytesBy(std::chrono::milliseconds(10 * FrameTime(k)), baud));
    const Canvas::Written rows = up.TakeChanged();
    if (rows.Empty()) continue;
    if (const CellRect rect = changes(rows); !rect.Empty()) plan.steps.push_back({rect, up.Arrived(), FrameTime(k)});
    if (plan.rows > mostRows) return plan.tooTall = true, plan;
    if (up.Refused()) break;
  }
  up.ArriveTo(up.Length());
  if (up.Refused()) return plan.failed = {batcherr::kNotDrawn, "", up.Message()}, plan;
  const CellRect last = changes(up.TakeChanged());
  plan.steps.push_back({last.Empty() ? CellRect{0, 0, 1, 1} : last, up.Length(), end});
  plan.tooTall = plan.rows > mostRows;
  plan.steps.front().rect = {0, 0, std::max(plan.rows, 1), width};
  return plan;
}

}  // namespace

Failure PictureRun::Gif(const Where& in, Input& input, const Document& doc, const PictureLook& look) {
  const BatchOptions& o = s_.options;
  std::string name;
  int screenLines = 0;
  const ConsoleFont* font = BaseFont(in, look.font, name, screenLines);
  PngShape shape = ShapeFor(*font, look.nine, look.legacy, screenLines);
  shape.scale = o.scale;
  // GIF's sides are 16-bit; the limits are of the scaled picture.
  const std::string within = std::string(" in this font") +
                             (o.scale > 1 ? " at --scale " + std::to_string(o.scale) : "") + " (" +
                             std::to_string(GifPicture::kMostPixels) + " pixels)";
  const std::uint64_t most = GifPicture::MostLines(*font, shape);
  const auto tooTall = [&] {
    return Failure{batcherr::kTooTall, "", "Too many rows for a GIF picture: at most " + std::to_string(most) + within};
  };
  const int mostRows = static_cast<int>(std::min<std::uint64_t>(most, Canvas::kMaxRows));
  const int columns = doc.CanvasOf() == nullptr && o.viewLayout ? CellRow::kCols : DrawnWidth(doc);
  if (const int mostColumns = GifPicture::MostColumns(*font, shape); columns > mostColumns)
    return {batcherr::kTooTall, "",
            "Too many columns for a GIF picture: at most " + std::to_string(mostColumns) + within};
  const GifPicture::Pens shownPens = PensFor(look.blink, o.mono, false);

  Plan plan;
  Canvas drawn;
  const Canvas* canvas = nullptr;
  std::array<bool, 256> used{};
  CellRect blinking;
  if (o.baud != 0) {
    plan = PlanBuildUp(doc, s_.macros, o.mono, o.baud, mostRows);
    if (plan.failed.error != 0) return plan.failed;
    if (plan.tooTall) return tooTall();
    if (plan.rows == 0) return {batcherr::kEmptyPicture, ""};
    used = plan.used;
  } else {
    if (Failure failed = WholeCanvas(s_, input, doc, drawn, canvas, mostRows); failed.error != 0) return failed;
    if (canvas->Rows() == 0) return {batcherr::kEmptyPicture, ""};
    if (canvas->Rows() > mostRows) return tooTall();
    for (int r = 0; r < canvas->Rows(); ++r)
      for (const Cell cell : canvas->Row(r)) used[cell.ch] = true;
  }
  std::optional<ConsoleFont> completed;
  if (Failure failed = CompleteFont(in, name, used, font, completed); failed.error != 0) return failed;
  if (canvas != nullptr) blinking = BlinkingCells(*canvas, *font, shownPens);

  Destination dest;
  if (const int error = OpenOutput(s_, in, dest)) return {error, dest.about};
  Buffered buffered(*dest.out);
  const CanvasRows rows(columns);
  bool done = false;
  {
    GifPicture gif(*font, shape, columns, static_cast<std::uint64_t>(canvas != nullptr ? canvas->Rows() : plan.rows),
                   !blinking.Empty(), [&](std::string_view bytes) {
                     buffered.Append(bytes);
                     return buffered.failure == 0;
                   });
    bool ok = true;
    if (canvas != nullptr) {
      const CellRect all{0, 0, canvas->Rows(), columns};
      ok = gif.Frame(all, blinking.Empty() ? 0 : kShownPhase, rows.Of(*canvas), shownPens);
      if (ok && !blinking.Empty())
        ok = gif.Frame(blinking, kHiddenPhase, rows.Of(*canvas), PensFor(look.blink, o.mono, true));
    } else {
      // The build-up played again, each frame drawn as it stood then.
      BuildUp up(doc, s_.macros, o.mono);
      for (std::size_t i = 0; ok && i < plan.steps.size(); ++i) {
        const Step& step = plan.steps[i];
        up.ArriveTo(step.bytes);
        const std::uint64_t delay = i + 1 < plan.steps.size() ? plan.steps[i + 1].time - step.time : 0;
        ok = gif.Frame(step.rect, delay, rows.Of(up.canvas()), shownPens);
      }
    }
    done = ok && gif.Finish();
  }
  buffered.Flush();
  if (buffered.failure != 0) return {buffered.failure, dest.about};
  if (!done) return {batcherr::kPictureFailed, ""};
  if (const int error = dest.out->Finish()) return {error, dest.about};
  return {};
}

}  // namespace tavix::batch
