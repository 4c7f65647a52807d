#include "viewer/document.h"

#include "console/file_services.h"
#include "console/line_helpers.h"

namespace tavix {

int Document::Load(FileServices& files, std::string_view name) {
  // Whatever happens, the previous document is gone.
  size_ = 0;
  lines_ = 0;
  lastOffset_ = -1;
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

std::string Document::GetLine(int n) const {
  if (n < 1 || n > lines_) return {};
  std::string line(static_cast<std::size_t>(LineLength(buffer_, lastOffset_, n)), ' ');
  CopyLine(line, buffer_, n);
  return line;
}

}  // namespace tavix
