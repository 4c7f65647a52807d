// The inputs of a batch run: named files through the DOS layer, and standard input.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "batch/batch_modes.h"

namespace tavix::batch {

int OpenForReading(Session& s, const Where& in, int& handle) {
  int error = 0;
  s.files.OpenFile(in.given, 0, 2, handle, error);
  if (error != doserr::kAccessDenied) return error;
  // The DOS layer refuses a directory as it refuses a file it may not read; only one of
  // them is the user's mistake of naming a folder.
  FindState state;
  FindEntry entry;
  if (s.dos.FindFirst(in.given, 0x16, state, entry) == doserr::kOk && (entry.attr & dosattr::kDirectory))
    return batcherr::kIsDirectory;
  return error;
}

Input::~Input() {
  if (handle_ != 0) s_.dos.Close(static_cast<std::uint16_t>(handle_));
}

int Input::Open() { return in_.IsStandard() ? 0 : OpenForReading(s_, in_, handle_); }

int Input::ReadAll(const BlockFeed& feed) {
  if (!in_.IsStandard()) {
    const int handle = handle_;
    handle_ = 0;
    return batch::ReadAll(s_.dos, handle, feed);
  }
  std::vector<char> block(kBlock + kReadSlack);
  const int fd = s_.streams.in;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), kBlock);
    if (got == 0) return 0;
    if (got > 0) {
      if (!feed(std::string_view(block.data(), static_cast<std::size_t>(got)))) return 0;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor someone else left non-blocking: wait for more.
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return E1OfErrno(errno);
  }
}

}  // namespace tavix::batch
