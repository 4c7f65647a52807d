#include "batch/line_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tavix {
namespace {

const char* Find(const char* from, const char* end, char c) {
  const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return at != nullptr ? static_cast<const char*>(at) : end;
}

}  // namespace

void LineStream::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  // Only the last two raw bytes matter for the final line count.
  for (char c : bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 2))) {
    lastButOneWasCr_ = lastWasCr_;
    lastWasCr_ = c == '\r';
    lastWasLf_ = c == '\n';
  }
  size_ += bytes.size();
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  // The next zero and the next 1Ah, each searched again only once passed.
  const char* zero = nullptr;
  const char* mark = nullptr;
  const char* p = begin;
  while (p < end) {
    if (zero == nullptr || zero < p) zero = Find(p, end, '\0');
    if (mark == nullptr || mark < p) mark = Find(p, end, '\x1a');
    const char* i = std::min(zero, mark);
    if (i > p) {
      ReleaseHeld();  // what was held back is text after all, since text follows it
      Text(std::string_view(p, static_cast<std::size_t>(i - p)));
    }
    if (i == end) break;
    if (*i == '\x1a') {
      ReleaseHeld();  // a mark after a mark or after zeros makes those text
      heldEof_ = true;
    } else {
      ++heldZeros_;
    }
    p = i + 1;
  }
}

void LineStream::ReleaseHeld() {
  if (heldEof_) Text("\x1a");
  static constexpr char kZeros[1024] = {};
  while (heldZeros_ > 0) {
    const std::size_t n = heldZeros_ < sizeof kZeros ? static_cast<std::size_t>(heldZeros_) : sizeof kZeros;
    Text(std::string_view(kZeros, n));
    heldZeros_ -= n;
  }
  heldEof_ = false;
}

void LineStream::Text(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (skipNext_ && p < end) {
    skipNext_ = false;
    if (*p != '\r') ++p;
  }
  while (p < end) {
    // Every CR ends a line, even one standing where the line feed was assumed.
    const char* cr = Find(p, end, '\r');
    if (cr > p) sink_.LineData(std::string_view(p, static_cast<std::size_t>(cr - p)));
    if (cr == end) break;
    EndLine();
    p = cr + 1;
    // The byte after a CR belongs to no line, unless it is a CR itself.
    if (p == end) skipNext_ = true;
    else if (*p != '\r') ++p;
  }
}

void LineStream::EndLine() {
  sink_.LineEnd();
  ++lines_;
}

void LineStream::Finish() {
  if (size_ == 0) return;
  // An all-zero file keeps its first byte as text, as the document's text end does.
  if (!heldEof_ && heldZeros_ == size_) Text(std::string_view("\0", 1));
  // The line after the last CR exists unless the file ends with CR or CR LF.
  const bool endsWithLineEnd = lastWasCr_ || (lastWasLf_ && lastButOneWasCr_ && size_ >= 2);
  if (!endsWithLineEnd) EndLine();
  heldEof_ = false;
  heldZeros_ = 0;
}

int StreamLines(int fd, LineStream& stream) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    stream.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  stream.Finish();
  return 0;
}

}  // namespace tavix
