// The rows of a document drawn as a caller's terminal shows it, for --cat and the pictures.
#include "batch/batch_modes.h"
#include "batch/line_stream.h"
#include "document/line_canvas.h"

namespace tavix::batch {
namespace {

std::span<const std::uint8_t> Bytes(std::span<const Cell> row) {
  return {reinterpret_cast<const std::uint8_t*>(row.data()), row.size() * sizeof(Cell)};
}

// In mono every cell of a colour of its own shows as coded text does.
std::span<const std::uint8_t> MonoCells(std::span<const std::uint8_t> cells, std::vector<std::uint8_t>& room) {
  room.assign(cells.begin(), cells.end());
  for (std::size_t i = 1; i < room.size(); i += 2)
    if (room[i] != 0x07) room[i] = 0x02;
  return room;
}

// Cuts the text into lines as the document does and draws each, handing on the rows done.
class LineRows {
 public:
  LineRows(LineCanvas& lines, const RowFeed& row) : lines_(lines), row_(row) {}
  void LineData(std::string_view piece) { AppendCapped(line_, piece); }
  void LineEnd() {
    lines_.Draw(line_);
    line_.clear();
    lines_.TakeDone([&](std::span<const Cell> cells) {
      if (ok) ok = row_(Bytes(cells));
    });
  }
  bool ok = true;

 private:
  LineCanvas& lines_;
  const RowFeed& row_;
  std::string line_;
};

}  // namespace

std::span<const std::uint8_t> DrawnRow(const Canvas& canvas, int row, bool mono, std::vector<std::uint8_t>& room) {
  const std::span<const std::uint8_t> cells = Bytes(canvas.Row(row));
  return mono ? MonoCells(cells, room) : cells;
}

Failure DrawnRows(Session& s, Input& input, const Document& doc, const RowFeed& feed, const MacroRules* macros) {
  std::vector<std::uint8_t> mono;
  const RowFeed monoFeed = [&](std::span<const std::uint8_t> cells) { return feed(MonoCells(cells, mono)); };
  const RowFeed& row = s.options.mono ? monoFeed : feed;
  if (const Canvas* canvas = doc.CanvasOf()) {
    for (int r = 0; r < canvas->Rows(); ++r)
      if (!row(Bytes(canvas->Row(r)))) return {};
    return {};
  }
  // PCBoard's own lines and plain text go back up nowhere: drawn as they come, in the memory
  // of a few rows, however long the file.
  LineCanvas lines(doc.DialectOf() == Dialect::kText ? Dialect::kText : Dialect::kPcboard, doc.Options(),
                   macros != nullptr ? *macros : s.macros, s.options.mono);
  LineRows cut(lines, row);
  LineStream stream(cut);
  const int error = input.ReadText([&](std::string_view bytes) {
    stream.Feed(bytes);
    return cut.ok && !lines.Refused();
  });
  if (error != 0) return {error, ""};
  if (cut.ok && !lines.Refused()) stream.Finish();
  lines.Finish();
  if (lines.Refused()) return {batcherr::kNotDrawn, "", lines.Message()};
  for (int r = 0; r < lines.canvas().Rows() && cut.ok; ++r) cut.ok = row(Bytes(lines.canvas().Row(r)));
  return {};
}

int DrawnWidth(const Document& doc) {
  return doc.CanvasOf() != nullptr ? doc.CanvasOf()->Width() : doc.Options().width;
}

}  // namespace tavix::batch
