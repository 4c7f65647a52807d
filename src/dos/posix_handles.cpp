// Handles of the POSIX DOS layer: opening, reading, writing and seeking, with the sharing
// modes kept as advisory locks.
#include "dos/posix_dos.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "dos/host_paths.h"

namespace tavix {
namespace {

// From this size on a file is mapped rather than read: reading it all would cost time and
// memory in proportion, mapping it neither.
constexpr std::uint64_t kMapFrom = 8u << 20;
// The last bytes of a mapped file are copied out of it, so that a repair of its ending (which
// writes or cuts only there) changes nothing of what was taken, and a cut cannot take pages
// away from under a reader.
constexpr std::uint64_t kPrivateTail = 64u << 10;

// Offsets of the advisory lock bytes, far past any data a DOS program could address.
constexpr off_t kLockBase = 0x7FFFFFFF00000000;
enum LockByte { kReading, kWriting, kDenyingRead, kDenyingWrite };

// Maps the first `size` bytes of a file; false when it cannot be mapped.
bool MapWhole(int fd, std::uint64_t size, FileBytes& bytes) {
  // Private and writable, so that the tail's pages can be made copies of their own.
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return false;
  auto* first = static_cast<std::uint8_t*>(map);
  const long page = ::sysconf(_SC_PAGESIZE);
  for (std::uint64_t at = (size - kPrivateTail) / page * page; at < size; at += page) {
    volatile std::uint8_t* cell = first + at;
    *cell = *cell;  // the first write gives the page a copy of its own
  }
  ::mprotect(map, size, PROT_READ);
  ::madvise(map, size, MADV_SEQUENTIAL);
  // Small pages, so that a scan that touches a few bytes holds no more than a few pages of
  // them (a huge page of a freshly written file would be megabytes).
  ::madvise(map, size, MADV_NOHUGEPAGE);
  bytes.data = std::shared_ptr<const std::uint8_t[]>(
      first, [size](const std::uint8_t* p) { ::munmap(const_cast<std::uint8_t*>(p), size); });
  bytes.size = size;
  bytes.shared = size > kPrivateTail ? (size - kPrivateTail) / page * page : 0;
  return true;
}

struct flock LockOn(short type, LockByte byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  return lock;
}

}  // namespace

PosixDos::~PosixDos() {
  for (Handle& h : handles_) {
    if (h.fd >= 0) ::close(h.fd);
    if (h.lockFd >= 0) ::close(h.lockFd);
  }
}

int* PosixDos::Slot(std::uint16_t handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + kMaxHandles) return nullptr;
  int& fd = handles_[handle - kFirstHandle].fd;
  return fd >= 0 ? &fd : nullptr;
}

int PosixDos::FreeSlot() {
  auto it = std::find_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.fd < 0; });
  return it == handles_.end() ? -1 : static_cast<int>(it - handles_.begin());
}

// Sharing modes as open-file-description locks on four bytes past the data: every open takes a
// read lock on the bytes of what it does (reading, writing) and of what it denies (denying read,
// denying write), then looks for another description's lock on the opposite byte (doing against
// denying). Doers never conflict with doers nor deniers with deniers, as in DOS; two opens
// racing each other both see the other's lock and both fail, never both succeed. Compatibility
// mode counts as deny none. File systems without these locks get no sharing.
bool PosixDos::TakeShareLocks(int fd, int access, int share) {
  const bool reads = access != 1, writes = access != 0;
  const bool denyRead = share == 1 || share == 3, denyWrite = share == 1 || share == 2;
  const std::pair<bool, LockByte> own[] = {
      {reads, kReading}, {writes, kWriting}, {denyRead, kDenyingRead}, {denyWrite, kDenyingWrite}};
  for (auto [wanted, byte] : own) {
    struct flock lock = LockOn(F_RDLCK, byte);
    if (wanted && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) return errno != EAGAIN && errno != EACCES;
  }
  const std::pair<bool, LockByte> against[] = {
      {reads, kDenyingRead}, {writes, kDenyingWrite}, {denyRead, kReading}, {denyWrite, kWriting}};
  for (auto [wanted, byte] : against) {
    struct flock probe = LockOn(F_WRLCK, byte);
    if (wanted && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return false;
  }
  return true;
}

// Read locks need a readable description; a write-only handle keeps a second one of the same
// file for them, or goes without sharing when the file cannot be read.
int PosixDos::LockDescription(int fd, int access, const std::string& host) {
  if (access != 1) return fd;
  int lockFd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat a {
  }, b{};
  if (lockFd >= 0 && ::fstat(fd, &a) == 0 && ::fstat(lockFd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return lockFd;
  if (lockFd >= 0) ::close(lockFd);
  return -1;
}

int PosixDos::Open(std::string_view path, std::uint8_t mode, std::uint16_t& handle) {
  Begin();
  const int access = mode & 7, share = (mode >> 4) & 7;
  if (access > 2 || share > 4) return Fail(doserr::kInvalidAccess);
  Target target;
  if (int error = ResolveFile(path, target)) return error;
  if (S_ISDIR(target.st.st_mode)) return FailFrom(doserr::kAccessDenied, EISDIR);
  if (access != 0 && IsReadOnly(target)) return FailFrom(doserr::kAccessDenied, EACCES);
  if (access != 0 && !root_.Holds(target.host)) return Fail(doserr::kAccessDenied);
  int slot = FreeSlot();
  if (slot < 0) return Fail(doserr::kTooManyHandles);
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  // Non-blocking so that a FIFO put in the file's place meanwhile cannot hang the open.
  int fd = ::open(target.host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, IoKind::kLookup);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(doserr::kFileNotFound);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int lockFd = LockDescription(fd, access, target.host);
  if (lockFd >= 0 && !TakeShareLocks(lockFd, access, share)) {
    if (lockFd != fd) ::close(lockFd);
    ::close(fd);
    Fail(doserr::kAccessDenied);
    extended_ = doserr::kSharingViolation;
    return doserr::kAccessDenied;
  }
  handles_[slot] = {fd, lockFd != fd ? lockFd : -1};
  handle = static_cast<std::uint16_t>(kFirstHandle + slot);
  return doserr::kOk;
}

int PosixDos::CreateHost(const std::string& host, std::uint16_t& handle, mode_t mode) {
  int slot = FreeSlot();
  if (slot < 0) return Fail(doserr::kTooManyHandles);
  if (!root_.Holds(host)) return Fail(doserr::kAccessDenied);
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? FailFrom(doserr::kPathNotFound, errno)
                                               : FromErrno(errno, IoKind::kWrite);
  if (paths_ == Paths::kDos) cache_.Forget(host::Parent(host));
  handles_[slot] = {fd, -1};
  handle = static_cast<std::uint16_t>(kFirstHandle + slot);
  return doserr::kOk;
}

int PosixDos::Close(std::uint16_t handle) {
  Begin();
  int* fd = Slot(handle);
  if (fd == nullptr) return Fail(doserr::kInvalidHandle);
  Handle& h = handles_[handle - kFirstHandle];
  int result = ::close(h.fd);
  if (h.lockFd >= 0) ::close(h.lockFd);
  h = Handle{};
  return result != 0 && errno != EINTR ? FromErrno(errno, IoKind::kWrite) : doserr::kOk;
}

int PosixDos::Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) {
  Begin();
  got = 0;
  int* fd = Slot(handle);
  if (fd == nullptr) return Fail(doserr::kInvalidHandle);
  auto* bytes = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = ::read(*fd, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      got = 0;
      return FromErrno(errno, IoKind::kRead);
    }
    if (n == 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  return doserr::kOk;
}

// A write that runs out of space reports success with the bytes that were written, none
// included: DOS's disk-full short write.
int PosixDos::Write(std::uint16_t handle, const void* data, std::uint32_t count, std::uint32_t& written) {
  Begin();
  written = 0;
  int* fd = Slot(handle);
  if (fd == nullptr) return Fail(doserr::kInvalidHandle);
  if (count == 0) {
    off_t position = ::lseek(*fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(*fd, position) != 0) return FromErrno(errno, IoKind::kWrite);
    return doserr::kOk;
  }
  const auto* bytes = static_cast<const char*>(data);
  while (written < count) {
    ssize_t n = ::write(*fd, bytes + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC || errno == EDQUOT) {
        host_ = errno;  // why the write was cut short
        return doserr::kOk;
      }
      written = 0;
      return FromErrno(errno, IoKind::kWrite);
    }
    written += static_cast<std::uint32_t>(n);
  }
  return doserr::kOk;
}

int PosixDos::Status(std::uint16_t handle, FileStatus& status) {
  Begin();
  int* fd = Slot(handle);
  if (fd == nullptr) return Fail(doserr::kInvalidHandle);
  struct stat st {};
  if (::fstat(*fd, &st) != 0) return FromErrno(errno, IoKind::kRead);
  status = {st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  return doserr::kOk;
}

int PosixDos::Seek(std::uint16_t handle, int method, std::int64_t offset, std::uint64_t& position) {
  Begin();
  int* fd = Slot(handle);
  if (fd == nullptr) return Fail(doserr::kInvalidHandle);
  if (method < 0 || method > 2) return Fail(doserr::kInvalidFunction);
  off_t result = ::lseek(*fd, static_cast<off_t>(offset), method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END);
  if (result < 0) return errno == EINVAL ? Fail(doserr::kInvalidFunction) : FromErrno(errno, IoKind::kRead);
  position = static_cast<std::uint64_t>(result);
  return doserr::kOk;
}

int PosixDos::ReadWhole(std::uint16_t handle, std::uint64_t length, FileBytes& bytes) {
  Begin();
  int* fd = Slot(handle);
  if (fd == nullptr) return Fail(doserr::kInvalidHandle);
  struct stat st {};
  if (::fstat(*fd, &st) != 0) return FromErrno(errno, IoKind::kRead);
  const std::uint64_t size = std::min(length, static_cast<std::uint64_t>(st.st_size));
  if (size < kMapFrom || !MapWhole(*fd, size, bytes)) return Dos::ReadWhole(handle, size, bytes);
  return doserr::kOk;
}

int ReadDescriptorWhole(int fd, FileBytes& bytes, FindEntry& details) {
  bytes = FileBytes{};
  details = FindEntry{};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const bool regular = S_ISREG(st.st_mode);
  details.attr = dosattr::kReadOnly | (regular ? dosattr::kArchive : 0);
  host::SetEntryTime(details, regular ? st.st_mtim.tv_sec : ::time(nullptr));
  if (regular && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) >= kMapFrom &&
      ::lseek(fd, 0, SEEK_CUR) == 0 && MapWhole(fd, static_cast<std::uint64_t>(st.st_size), bytes)) {
    details.size = bytes.size;
    return 0;
  }
  // Read to the end, in a buffer twice as large whenever it fills.
  std::size_t capacity = regular ? static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1 : 64u << 10;
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t got = 0;
  try {
    data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    for (;;) {
      if (got == capacity) {
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity * 2);
        std::memcpy(larger.get(), data.get(), got);
        data = std::move(larger);
        capacity *= 2;
      }
      const ssize_t n = ::read(fd, data.get() + got, capacity - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLIN, 0};  // a descriptor someone else left non-blocking
        ::poll(&ready, 1, -1);
      } else if (errno != EINTR) {
        return errno;
      }
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  bytes = {std::shared_ptr<const std::uint8_t[]>(std::move(data)), got};
  details.size = got;
  return 0;
}

void GiveBack(const FileBytes& bytes, std::uint64_t from, std::uint64_t to) {
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  from = from / page * page;
  to = std::min(to, bytes.shared) / page * page;
  if (from >= to) return;
  // The mapping is private but never written here: its pages are the file's, read again if
  // touched again.
  ::madvise(const_cast<std::uint8_t*>(bytes.begin()) + from, to - from, MADV_DONTNEED);
}

}  // namespace tavix
