#include "document/build_up.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace tavix {
namespace {

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

std::optional<int> BaudNamed(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int baud = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    baud = baud * 10 + (c - '0');
  }
  if (baud < kLeastBaud || baud > kMostBaud) return std::nullopt;
  return baud;
}

std::string BaudRange() { return std::to_string(kLeastBaud) + " to " + std::to_string(kMostBaud); }

std::uint64_t BytesBy(std::chrono::nanoseconds time, int baud) {
  if (time.count() <= 0 || baud <= 0) return 0;
  // time * baud / 10 s, in parts that cannot overflow however long the time.
  const auto ns = static_cast<std::uint64_t>(time.count());
  const auto rate = static_cast<std::uint64_t>(baud);
  const std::uint64_t whole = ns / kNanosPerSecond * rate, part = ns % kNanosPerSecond;
  return whole / 10 + (whole % 10 * kNanosPerSecond + part * rate) / (10 * kNanosPerSecond);
}

std::chrono::nanoseconds TimeOf(std::uint64_t bytes, int baud) {
  if (baud <= 0) return {};
  const auto rate = static_cast<std::uint64_t>(baud);
  const std::uint64_t bits = bytes * 10;
  // Rounded up, so that BytesBy(TimeOf(n)) is n.
  const std::uint64_t ns = bits / rate * kNanosPerSecond + (bits % rate * kNanosPerSecond + rate - 1) / rate;
  return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(ns));
}

BuildUp::BuildUp(const Document& doc, const MacroRules& macros, bool mono) : doc_(doc), length_(doc.Content().size()) {
  const Dialect dialect = doc.DialectOf();
  if (dialect == Dialect::kPcboard || dialect == Dialect::kText) {
    // As Document draws its canvas, or, without one, as the batch modes draw its lines.
    lines_ = std::make_unique<LineCanvas>(dialect, doc.Options(), macros, mono && doc.CanvasOf() == nullptr);
  } else {
    decoder_ = MakeDecoder(dialect, doc.Options());
  }
}

BuildUp::~BuildUp() = default;

const Canvas& BuildUp::canvas() const { return lines_ ? lines_->canvas() : decoder_->canvas(); }

bool BuildUp::Refused() const { return lines_ ? lines_->Refused() : decoder_->Refused(); }

const std::string& BuildUp::Message() const { return lines_ ? lines_->Message() : decoder_->Message(); }

void BuildUp::ArriveTo(std::uint64_t bytes) {
  bytes = std::min(bytes, length_);
  if (bytes <= arrived_) return;
  if (decoder_) {
    decoder_->Feed(doc_.Content().substr(arrived_, bytes - arrived_));
    if (bytes == length_) decoder_->Finish();
  } else {
    FeedLines(bytes);
    if (bytes == length_) lines_->Finish();
  }
  arrived_ = bytes;
}

void BuildUp::FeedLines(std::uint64_t to) {
  while (!lines_->Refused()) {
    if (!started_) {
      const auto line = doc_.TextLine(line_);
      if (!line) return;
      std::tie(first_, text_) = *line;
      const auto next = doc_.TextLine(line_ + 1);
      end_ = std::max(next ? next->first : length_, text_);
      prepared_ = lines_->Prepare(std::string(doc_.Content().substr(first_, text_ - first_)));
      fed_ = 0;
      started_ = true;
    }
    // The text in step with its bytes; a line whose macros changed its length, in proportion.
    const bool ended = to >= end_ || to == length_;
    const std::uint64_t raw = text_ - first_;
    const std::uint64_t come = std::clamp(to, first_, text_) - first_;
    const std::size_t shown =
        ended || come == raw ? prepared_.size() : static_cast<std::size_t>(prepared_.size() * come / raw);
    if (shown > fed_) lines_->Feed(std::string_view(prepared_).substr(fed_, shown - fed_));
    fed_ = std::max(fed_, shown);
    if (!ended) return;
    lines_->EndLine();
    started_ = false;
    ++line_;
  }
}

Canvas::Written BuildUp::TakeChanged() {
  Canvas::Written changed = lines_ ? lines_->TakeWritten() : decoder_->TakeWritten();
  const int rows = canvas().Rows();
  if (rows != rows_) {
    changed.first = std::min({changed.first, rows, rows_});
    changed.end = std::max({changed.end, rows, rows_});
  }
  rows_ = rows;
  return changed;
}

}  // namespace tavix
