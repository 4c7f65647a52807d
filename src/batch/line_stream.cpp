#include "batch/line_stream.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tavix {

void LineStream::Feed(std::string_view bytes) {
  for (char c : bytes) {
    lastButOneWasCr_ = lastWasCr_;
    lastWasCr_ = c == '\r';
    lastWasLf_ = c == '\n';
  }
  size_ += bytes.size();
  std::size_t start = 0;
  while (start < bytes.size()) {
    // Text up to the next zero or 1Ah; those may begin the tail that is not text.
    std::size_t i = start;
    while (i < bytes.size() && bytes[i] != '\0' && bytes[i] != '\x1a') ++i;
    if (i > start) {
      ReleaseHeld();  // what was held back is text after all, since text follows it
      Text(bytes.substr(start, i - start));
    }
    if (i == bytes.size()) break;
    if (bytes[i] == '\x1a') {
      ReleaseHeld();  // a mark after a mark or after zeros makes those text
      heldEof_ = true;
    } else {
      ++heldZeros_;
    }
    start = i + 1;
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
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Every CR ends a line, even one standing where the line feed was assumed.
    if (bytes[i] == '\r') {
      if (i > start) sink_.LineData(bytes.substr(start, i - start));
      EndLine();
      skipNext_ = true;
      start = i + 1;
    } else if (skipNext_) {
      skipNext_ = false;
      start = i + 1;
    }
  }
  if (start < bytes.size()) sink_.LineData(bytes.substr(start));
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
