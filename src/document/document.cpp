#include "document/document.h"

#include <algorithm>

#include "console/file_services.h"
#include "dialects/detect.h"
#include "document/line_canvas.h"
#include "text/line_ends.h"
#include "text/sauce_record.h"

namespace tavix {
namespace {

// The piece a scan of a large file reads at a time.
constexpr std::size_t kScanPiece = 1u << 20;

constexpr std::uint8_t kEof = 26;
// How much of a large file's start is read for the guess at its line ends.
constexpr std::uint64_t kGuessBytes = 1u << 20;

// The end of the text: trailing zeros and one end-of-file mark before them are not text (an
// all-zero document keeps its first byte).
std::uint64_t TextEndOf(const std::uint8_t* bytes, std::uint64_t length) {
  if (length == 0) return 0;
  std::uint64_t last = length - 1;
  while (last > 0 && bytes[last] == 0) --last;
  return bytes[last] == kEof ? last : last + 1;
}

}  // namespace

void Document::Clear() {
  bytes_ = FileBytes{};
  sauce_.clear();
  canvas_.reset();
  dialect_ = Dialect::kPcboard;
  reason_.clear();
  problem_.clear();
  length_ = textEnd_ = 0;
  index_.Reset(nullptr, 0, 0, false);
}

int Document::Load(FileServices& files, std::string_view name, const Reading& reading) {
  Clear();  // whatever happens, the previous document is gone
  if (!files.FileExists(name)) return 53;
  const std::int64_t size = files.FileSize64(name);
  if (size < 1) return 62;
  const int handle = files.OpenForReading(name);
  if (handle == -1) return files.ErrorCode();
  FileBytes bytes;
  files.ReadWhole(handle, static_cast<std::uint64_t>(size), bytes);
  const int code = files.ErrorCode();
  files.CloseFile(handle);
  if (code != 0) return code;
  if (bytes.size < static_cast<std::uint64_t>(size)) return 62;
  return Take(std::move(bytes), reading);
}

int Document::Take(FileBytes bytes, const Reading& reading) {
  Clear();
  bytes_ = std::move(bytes);

  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(bytes_.size, kSauceMostBytes));
  const SauceSpan span = FindSauce({bytes_.end() - tail, tail}, bytes_.size);
  length_ = span.found ? span.markAt : bytes_.size;
  if (span.found) sauce_.assign(reinterpret_cast<const char*>(bytes_.begin() + length_), bytes_.size - length_);
  textEnd_ = TextEndOf(bytes_.begin(), length_);

  // LF lines are a file's whose lines end with LF and never with CR LF; what its start shows
  // stands until counting has seen the rest.
  LineIndex guess;
  guess.Reset(bytes_.begin(), textEnd_, length_, false);
  guess.CountOn(kGuessBytes);
  Index(guess.SawLf() && !guess.SawCrLf());
  if (length_ <= kCountedAtLoad) LineCount();
  return Draw(reading, sauce_);
}

int Document::Draw(const Reading& reading, const std::string& sauce) {
  const SauceNumbers n = SauceNumbersOf(sauce);
  const SauceHints hints = reading.sauceHints && !sauce.empty()
                               ? SauceHints{true, n.dataType, n.fileType, n.tinfo1, n.tflags}
                               : SauceHints{};
  const std::string_view content = Content();
  std::string_view scanned = content.substr(0, reading.scan);
  if (scanned.size() < content.size()) scanned = scanned.substr(0, scanned.rfind('\n') + 1);
  // A large file's pages are given back as the scan passes them, so that it holds a piece at
  // a time; before that they are searched for raw ANSI sequences.
  std::uint64_t given = 0;
  std::size_t searched = 0;
  bool ansi = false;
  const auto pass = [&](std::size_t upTo) {
    if (!ansi && upTo > searched)
      ansi = scanned.substr(searched, upTo - searched + 1).find("\x1b[") != std::string_view::npos;
    searched = std::max(searched, upTo);
    GiveBack(bytes_, given, upTo);
    given = upTo;
  };
  if (reading.from) {
    dialect_ = *reading.from;
    reason_ = "--from";
  } else {
    Detection found = DetectDialect(scanned, hints, pass);
    if (scanned.size() < content.size() && !hints.present) found.reason += " in its first 16 MiB";
    dialect_ = found.dialect;
    reason_ = std::move(found.reason);
  }
  options_ = OptionsFor(dialect_, hints);
  const DecodeOptions& options = options_;
  if (!reading.draw) return 0;
  // PCBoard's own lines, unless raw ANSI sequences are in them for the caller's terminal.
  for (std::size_t at = searched; !ansi && at < scanned.size(); at = std::min(scanned.size(), at + kScanPiece))
    pass(std::min(scanned.size(), at + kScanPiece));
  ansi_ = ansi;
  if (dialect_ == Dialect::kPcboard && !reading.canvas && !ansi_) return 0;
  if (dialect_ == Dialect::kText && !reading.drawText) return 0;
  if (dialect_ == Dialect::kPcboard || dialect_ == Dialect::kText) {
    LineCanvas lines(dialect_, options, reading.macros);
    for (std::int64_t line = 1; line <= LineCount() && !lines.Refused(); ++line) lines.Line(GetLine(line));
    lines.Finish();
    if (lines.Refused()) return Refuse(lines.Message());
    canvas_ = lines.TakeCanvas();
    return 0;
  }
  // As Decode reads a whole file, kept in the options so that any drawing of it again (a
  // build-up of its bytes) reads its LFs the same.
  options_.lfLines = LfLinesOf(content);
  const std::unique_ptr<Decoder> decoder = MakeDecoder(dialect_, options_);
  decoder->Feed(content);
  decoder->Finish();
  if (decoder->Refused()) return Refuse(decoder->Message());
  canvas_ = decoder->TakeCanvas();
  return 0;
}

int Document::Refuse(const std::string& why) {
  problem_ = why;
  bytes_ = FileBytes{};
  return kRefused;
}

void Document::Index(bool lfLines) const { index_.Reset(bytes_.begin(), textEnd_, length_, lfLines); }

void Document::Settle() const {
  // A CR LF anywhere makes the lines end with CR; counting in CR lines sees it too.
  const bool lf = index_.SawLf() && !index_.SawCrLf();
  if (index_.LfLines() && index_.SawCrLf()) {
    Index(false);
    ++layout_;
  } else if (!index_.LfLines() && index_.Done() && lf) {
    Index(true);
    ++layout_;
  }
}

void Document::CountSome(std::uint64_t bytes) const {
  index_.CountOn(bytes);
  Settle();
}

std::int64_t Document::LineCount() const {
  if (canvas_) return std::max(canvas_->Rows(), 1);
  if (bytes_.data == nullptr) return 0;
  while (!index_.Done()) CountSome(64u << 20);
  Settle();
  while (!index_.Done()) CountSome(64u << 20);
  return static_cast<std::int64_t>(index_.Lines());
}

bool Document::HasLine(std::int64_t n) const {
  if (canvas_) return n >= 1 && n <= LineCount();
  return HasTextLine(n);
}

bool Document::HasTextLine(std::int64_t n) const {
  if (n < 1 || bytes_.data == nullptr) return false;
  const bool has = index_.HasLine(static_cast<std::uint64_t>(n));
  const unsigned before = layout_;
  Settle();
  return layout_ == before ? has : index_.HasLine(static_cast<std::uint64_t>(n));
}

std::vector<std::string> Document::LastLines(std::int64_t n) const {
  std::vector<std::string> lines;
  if (canvas_ || bytes_.data == nullptr || n < 1) return lines;
  for (const auto& [first, last] : index_.LastSpans(static_cast<std::uint64_t>(n)))
    lines.emplace_back(reinterpret_cast<const char*>(bytes_.begin()) + first, last - first);
  return lines;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Document::TextLine(std::int64_t n) const {
  if (!HasTextLine(n)) return std::nullopt;
  return index_.LineSpan(static_cast<std::uint64_t>(n));
}

std::string Document::GetLine(std::int64_t n) const {
  if (!HasLine(n)) return {};
  const auto [first, last] = index_.LineSpan(static_cast<std::uint64_t>(n));
  return std::string(reinterpret_cast<const char*>(bytes_.begin()) + first, last - first);
}

}  // namespace tavix
