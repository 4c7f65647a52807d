#include "export/sauce.h"

#include <string_view>

namespace tavix {
namespace {

constexpr std::int64_t kCommentHeader = 5, kCommentLine = 64;

// A field padded with spaces or NULs.
std::string Field(std::string_view bytes) {
  const std::size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  return std::string(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// Exactly `count` bytes at `at`; `whole` tells whether they were all there.
int ReadAt(Dos& dos, int handle, std::int64_t at, char* bytes, std::uint32_t count, bool& whole) {
  std::uint64_t position = 0;
  std::uint32_t got = 0;
  const auto h = static_cast<std::uint16_t>(handle);
  int error = dos.Seek(h, 0, at, position);
  if (error == doserr::kOk) error = dos.Read(h, bytes, count, got);
  whole = error == doserr::kOk && got == count;
  return error;
}

}  // namespace

int ReadSauce(Dos& dos, int handle, std::int64_t length, SauceRecord& sauce) {
  sauce = SauceRecord{};
  if (length < kSauceSize + 1) return doserr::kOk;
  char record[kSauceSize];
  bool whole = false;
  if (int error = ReadAt(dos, handle, length - kSauceSize, record, kSauceSize, whole)) return error;
  if (!whole || std::string_view(record, 7) != "SAUCE00") return doserr::kOk;
  const int comments = static_cast<std::uint8_t>(record[104]);
  // With its comment block where the count says, or, when that is missing, right before the
  // record: either way its mark comes first.
  std::int64_t markAt = -1;
  const std::int64_t block = length - kSauceSize - kCommentHeader - kCommentLine * comments;
  char before[kCommentHeader + 1];
  if (comments > 0 && block >= 1) {
    if (int error = ReadAt(dos, handle, block - 1, before, sizeof before, whole)) return error;
    if (whole && before[0] == '\x1a' && std::string_view(before + 1, kCommentHeader) == "COMNT") markAt = block - 1;
  }
  if (markAt < 0) {
    if (int error = ReadAt(dos, handle, length - kSauceSize - 1, before, 1, whole)) return error;
    if (whole && before[0] == '\x1a') markAt = length - kSauceSize - 1;
  }
  if (markAt < 0) return doserr::kOk;
  sauce.found = true;
  sauce.markAt = markAt;
  const std::string_view r(record, kSauceSize);
  sauce.title = Field(r.substr(7, 35));
  sauce.author = Field(r.substr(42, 20));
  sauce.group = Field(r.substr(62, 20));
  return doserr::kOk;
}

}  // namespace tavix
