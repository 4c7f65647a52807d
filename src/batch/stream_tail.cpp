#include "batch/stream_tail.h"

#include <algorithm>
#include <cstring>

namespace tavix::batch {

void StreamTail::Feed(std::string_view bytes) {
  length_ += bytes.size();
  tail_.append(bytes);
  if (tail_.size() > 2 * kKept) tail_.erase(0, tail_.size() - kKept);
}

int StreamTail::Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) {
  got = 0;
  if (handle != kHandle) return doserr::kInvalidHandle;
  const std::uint64_t start = length_ - tail_.size();
  if (at_ < start) return doserr::kAccessDenied;  // gone by; never asked for
  const std::uint64_t from = std::min<std::uint64_t>(at_ - start, tail_.size());
  got = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, tail_.size() - from));
  std::memcpy(buffer, tail_.data() + from, got);
  at_ += got;
  return doserr::kOk;
}

int StreamTail::Seek(std::uint16_t handle, int method, std::int64_t offset, std::uint64_t& position) {
  if (handle != kHandle) return doserr::kInvalidHandle;
  const auto base = static_cast<std::int64_t>(method == 0 ? 0 : method == 1 ? at_ : length_);
  if (base + offset < 0) return doserr::kInvalidFunction;
  position = at_ = static_cast<std::uint64_t>(base + offset);
  return doserr::kOk;
}

int StreamTail::Write(std::uint16_t, const void*, std::uint32_t, std::uint32_t& written) {
  written = 0;
  return doserr::kAccessDenied;
}

int StreamTail::GetCurrentDir(int, std::string& dir) {
  dir.clear();
  return doserr::kOk;
}

int StreamTail::DiskSize(int, std::uint32_t& bytes) {
  bytes = 0;
  return doserr::kInvalidDrive;
}

}  // namespace tavix::batch
