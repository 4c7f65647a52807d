// The inputs of a batch run: named files through the DOS layer, and standard input.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "batch/batch_modes.h"
#include "batch/stream_tail.h"
#include "export/sauce.h"

namespace tavix::batch {
namespace {

// An unnamed file in `dir`, gone once closed whatever happens; -1 and errno when none can be made.
int OpenSpool(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = dir + "/tavix-spool-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

int OpenForReading(Session& s, const Where& in, int& handle) {
  if (in.given.empty()) return doserr::kFileNotFound;  // before any call, not after another's
  int error = 0;
  s.files.OpenFile(in.given, 0, 2, handle, error);
  const int failure = E1Of(s.dos, error);  // the host's words, before the next call
  if (error == doserr::kFileNotFound) {
    // The DOS layer knows only files and folders; the rest is there all the same.
    struct stat st;
    if (::stat(in.given.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? batcherr::kIsDirectory : batcherr::kNotRegular;
    if (errno == ELOOP) return batcherr::kLinkLoop;
  }
  if (error != doserr::kAccessDenied) return failure;
  // The DOS layer refuses a directory as it refuses a file it may not read; only one of
  // them is the user's mistake of naming a folder.
  FindState state;
  FindEntry entry;
  if (s.dos.FindFirst(in.given, 0x16, state, entry) == doserr::kOk && (entry.attr & dosattr::kDirectory))
    return batcherr::kIsDirectory;
  return failure;
}

Input::~Input() {
  if (handle_ != 0) s_.dos.Close(static_cast<std::uint16_t>(handle_));
  if (spool_ >= 0) ::close(spool_);
  if (stream_ >= 0) ::close(stream_);
}

int Input::Open() {
  if (in_.IsStandard()) return 0;
  const int error = OpenForReading(s_, in_, handle_);
  if (error != batcherr::kNotRegular) return error;
  // A FIFO or a device (a shell's <(...), /dev/stdin) is read as cat reads it, as a stream.
  stream_ = ::open(in_.given.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (stream_ >= 0) return 0;
  return errno == ENXIO ? batcherr::kNotRegular : E1OfErrno(errno);  // a socket
}

namespace {

// The bytes [at, at + count) of an open file of a DOS.
int ReadRange(Dos& dos, int handle, std::uint64_t at, std::size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  std::uint64_t position = 0;
  const auto h = static_cast<std::uint16_t>(handle);
  if (const int error = E1Of(dos, dos.Seek(h, 0, static_cast<std::int64_t>(at), position))) return error;
  // A read may bring fewer bytes than asked for; only the end of the file stops them.
  for (std::size_t have = 0; have < count;) {
    std::uint32_t got = 0;
    const auto want = static_cast<std::uint32_t>(count - have);
    if (const int error = E1Of(dos, dos.Read(h, bytes.data() + have, want, got))) return error;
    if (got == 0) return batcherr::kChanged;
    have += got;
  }
  return 0;
}

// Where the text of a file `length` bytes long ends, and its SAUCE bytes, read through `dos`.
int FindTextEnd(Dos& dos, int handle, std::uint64_t length, TextShape& shape) {
  shape.length = shape.textLength = length;
  SauceRecord sauce;
  if (const int error = E1Of(dos, ReadSauce(dos, handle, static_cast<std::int64_t>(length), sauce))) return error;
  if (!sauce.found) return 0;
  shape.textLength = static_cast<std::uint64_t>(sauce.markAt);
  return ReadRange(dos, handle, shape.textLength, static_cast<std::size_t>(length - shape.textLength), shape.sauce);
}

}  // namespace

int Input::Shape(TextShape& shape, bool census, std::uint64_t most) {
  shape = TextShape{};
  std::uint64_t length = 0;
  if (!IsStream() &&
      E1Of(s_.dos, s_.dos.Seek(static_cast<std::uint16_t>(handle_), 2, 0, length)) == doserr::kInvalidFunction) {
    // What merely looks like a file (those of /proc) cannot be read from its end: it is read
    // as a stream, as cat reads it.
    stream_ = ::open(in_.given.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (stream_ < 0) return E1OfErrno(errno);
    s_.dos.Close(static_cast<std::uint16_t>(handle_));
    handle_ = 0;
  }
  if (!IsStream()) {
    if (const int error = E1Of(s_.dos, s_.dos.Seek(static_cast<std::uint16_t>(handle_), 2, 0, length))) return error;
    if (const int error = FindTextEnd(s_.dos, handle_, length, shape)) return error;
  } else {
    // A stream's end is known only once it is all read; it is kept to be read again.
    StreamTail tail;
    struct stat st;
    int error = 0;
    // Closed, its number could be the spool's own.
    if (::fcntl(StreamFd(), F_GETFD) < 0) return E1OfErrno(errno);
    if (::fstat(StreamFd(), &st) == 0 && S_ISREG(st.st_mode)) start_ = ::lseek(StreamFd(), 0, SEEK_CUR);
    if (start_ < 0) {
      spool_ = OpenSpool(s_.streams.spoolDir);
      if (spool_ < 0) {
        spoolFailed_ = true;
        return E1OfErrno(errno);
      }
    }
    error = ReadDescriptor(
        StreamFd(),
        [&](std::string_view bytes) {
          tail.Feed(bytes);
          return true;
        },
        spool_);
    if (error == 0) error = FindTextEnd(tail, StreamTail::kHandle, tail.Length(), shape);
    if (error != 0) return error;
  }
  // How the lines end: as far as the first CR LF, which settles it, or the whole text.
  std::uint64_t seen = 0;
  const int error = ReadRaw([&](std::string_view bytes) {
    bytes = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), shape.textLength - seen)));
    seen += bytes.size();
    shape.ends.Feed(bytes);
    return seen < shape.textLength && seen < most && (census || shape.ends.crLf == 0);
  });
  if (error != 0) return error;
  if (seen == shape.textLength) shape.ends.Finish();
  shape.lfLines = shape.ends.LfLines();
  shape_ = shape;
  return 0;
}

int Input::ReadRaw(const BlockFeed& feed) {
  if (!IsStream()) {
    std::uint64_t at = 0;
    if (const int error = E1Of(s_.dos, s_.dos.Seek(static_cast<std::uint16_t>(handle_), 0, 0, at))) return error;
    return ReadThrough(s_.dos, handle_, feed);
  }
  const int fd = spool_ >= 0 ? spool_ : StreamFd();
  if (::lseek(fd, spool_ >= 0 ? 0 : static_cast<off_t>(start_), SEEK_SET) < 0) return E1OfErrno(errno);
  return ReadDescriptor(fd, feed, -1);
}

int Input::ReadText(const BlockFeed& feed) {
  const TextShape& shape = shape_;
  std::uint64_t seen = 0;
  bool stopped = false;
  std::vector<char> lines(shape.lfLines ? 2 * kBlock + kReadSlack : 0);
  const auto give = [&](std::string_view bytes) {
    stopped = !feed(bytes);
    return !stopped && seen < shape.textLength;
  };
  const int error = ReadRaw([&](std::string_view bytes) {
    bytes = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), shape.textLength - seen)));
    seen += bytes.size();
    if (bytes.empty()) return false;
    if (!shape.lfLines) return give(bytes);
    // Each LF as the CR LF that ends a line by the board's rules.
    char* out = lines.data();
    for (char c : bytes) {
      if (c == '\n') *out++ = '\r';
      *out++ = c;
    }
    return give(std::string_view(lines.data(), static_cast<std::size_t>(out - lines.data())));
  });
  // A file cut short meanwhile is not passed off as whole.
  if (error == 0 && !stopped && seen < shape.textLength) return batcherr::kChanged;
  return error;
}

int Input::ReadDescriptor(int fd, const BlockFeed& feed, int copy) {
  std::vector<char> block(kBlock + kReadSlack);
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), kBlock);
    if (got == 0) return 0;
    if (got > 0) {
      const std::string_view bytes(block.data(), static_cast<std::size_t>(got));
      if (copy >= 0 && !WriteAll(copy, bytes)) return E1OfErrno(errno);
      if (!feed(bytes)) return 0;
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

int Input::ReadWhole(FileBytes& bytes) {
  bytes = FileBytes{};
  if (!IsStream()) {
    const int error = E1Of(s_.dos, s_.dos.ReadWhole(static_cast<std::uint16_t>(handle_), shape_.length, bytes));
    if (error == doserr::kNotEnoughMemory) return batcherr::kOutOfMemory;
    if (error == 0 && bytes.size < shape_.length) return batcherr::kChanged;
    return error;
  }
  std::string all;
  if (const int error = ReadRaw([&](std::string_view piece) {
        all.append(piece);
        return true;
      }))
    return error;
  std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[all.size() + 1]);
  std::memcpy(data.get(), all.data(), all.size());
  bytes = {std::move(data), all.size()};
  return 0;
}

Failure ReadDocument(Session& s, Input& input, Document& doc, bool draw, std::uint64_t scan, const MacroRules* macros) {
  FileBytes bytes;
  if (const int error = input.ReadWhole(bytes)) return {error, ""};
  Reading reading{s.options.from, macros != nullptr ? *macros : s.macros};
  reading.drawText = false;
  reading.scan = scan;
  reading.draw = draw;
  reading.sauceHints = !s.options.noSauceHints;
  if (doc.Take(std::move(bytes), reading) != 0) return {batcherr::kNotDrawn, "", doc.Problem()};
  return {};
}

}  // namespace tavix::batch
