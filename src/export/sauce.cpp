#include "export/sauce.h"

#include <algorithm>
#include <vector>

namespace tavix {

int ReadSauce(Dos& dos, int handle, std::int64_t length, SauceRecord& sauce) {
  sauce = SauceRecord{};
  if (length < static_cast<std::int64_t>(kSauceRecordSize) + 1) return doserr::kOk;
  const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(length, kSauceMostBytes));
  std::vector<std::uint8_t> tail(count);
  std::uint64_t position = 0;
  const auto h = static_cast<std::uint16_t>(handle);
  if (const int error = dos.Seek(h, 0, length - count, position)) return error;
  // A read may bring fewer bytes than asked for; only the end of the file stops them.
  for (std::uint32_t have = 0; have < count;) {
    std::uint32_t got = 0;
    if (const int error = dos.Read(h, tail.data() + have, count - have, got)) return error;
    if (got == 0) return doserr::kOk;  // shorter than it was: nothing is judged a record
    have += got;
  }
  const SauceSpan span = FindSauce(tail, static_cast<std::uint64_t>(length));
  if (!span.found) return doserr::kOk;
  sauce.found = true;
  sauce.markAt = static_cast<std::int64_t>(span.markAt);
  sauce.marked = span.marked;
  const SauceText text =
      SauceTextOf(std::span<const std::uint8_t, kSauceRecordSize>(tail.end() - kSauceRecordSize, kSauceRecordSize));
  sauce.title = text.title;
  sauce.author = text.author;
  sauce.group = text.group;
  return doserr::kOk;
}

}  // namespace tavix
