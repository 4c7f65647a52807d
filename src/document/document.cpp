#include "document/document.h"

#include <cstring>

#include "console/file_services.h"
#include "console/line_helpers.h"

namespace tavix {

int Document::Load(FileServices& files, std::string_view name) {
  // Whatever happens, the previous document is gone.
  size_ = 0;
  lines_ = 0;
  lastOffset_ = -1;
  cachedLine_ = 1;
  cachedCr_ = -2;
  if (!files.FileExists(name)) return 53;
  const std::int32_t size = files.FileSize(name);
  if (size > kMaxBytes) return 14;
  if (size < 1) return 62;
  const std::size_t words = (static_cast<std::size_t>(size) + 1) / 2;
  // Memory for the buffer is not scarce here, so the out-of-memory code 7 cannot arise.
  buffer_.assign(words * 2, 0);
  const int handle = files.OpenForUpdate(name);
  if (handle == -1) return files.ErrorCode();
  files.ReadBlock(handle, buffer_.data(), size);
  const int code = files.ErrorCode();
  if (!files.ErrorPending()) {
    size_ = size;
    lastOffset_ = TextEnd(buffer_, buffer_.size());
    lines_ = CountLines(buffer_, static_cast<std::size_t>(size));
  }
  files.CloseFile(handle);
  return code;
}

std::int64_t Document::CrBefore(int n) const {
  const std::int64_t end = static_cast<std::int64_t>(lastOffset_) + 1;  // the text end
  if (n < cachedLine_) cachedLine_ = 1, cachedCr_ = -2;
  while (cachedLine_ < n) {
    // The CR that ends line k is the first after the one that ended line k - 1.
    if (cachedCr_ != -1) {
      const std::int64_t from = cachedCr_ < 0 ? 0 : cachedCr_ + 1;
      const void* cr =
          from < end ? std::memchr(buffer_.data() + from, '\r', static_cast<std::size_t>(end - from)) : nullptr;
      cachedCr_ = cr ? static_cast<const std::uint8_t*>(cr) - buffer_.data() : -1;
    }
    ++cachedLine_;
  }
  return cachedCr_;
}

std::string Document::GetLine(int n) const {
  if (n < 1 || n > lines_) return {};
  const std::int64_t end = static_cast<std::int64_t>(lastOffset_) + 1;
  const std::int64_t before = CrBefore(n);
  if (before == -1) return {};  // the text ended before this line began
  const std::int64_t start = before == -2 ? 0 : before + 2;
  if (start >= end) return {};
  const void* cr = std::memchr(buffer_.data() + (before < 0 ? 0 : before + 1), '\r',
                               static_cast<std::size_t>(end - (before < 0 ? 0 : before + 1)));
  const std::int64_t stop = cr ? static_cast<const std::uint8_t*>(cr) - buffer_.data() : end;
  if (stop <= start) return {};
  return std::string(reinterpret_cast<const char*>(buffer_.data()) + start, static_cast<std::size_t>(stop - start));
}

}  // namespace tavix
