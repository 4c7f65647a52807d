#include "dos/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "dos/short_names.h"

namespace tavix {
namespace {

bool IsFileOrDir(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string Parent(const std::string& host) {
  std::size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

bool HasWildcard(std::string_view name) { return name.find_first_of("?*") != std::string_view::npos; }

// The last component of a Linux path ("" for one that ends in "/").
std::string BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The directory part of a Linux path, with its final "/" ("" for a bare name).
std::string DirPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

// Offsets of the advisory lock bytes, far past any data a DOS program could address.
constexpr off_t kLockBase = 0x7FFFFFFF00000000;
enum LockByte { kReading, kWriting, kDenyingRead, kDenyingWrite };

struct flock LockOn(short type, LockByte byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  return lock;
}

}  // namespace

struct PosixDos::ParsedPath {
  bool badDrive = false;
  bool absolute = false;
  std::vector<std::string> parts;

  explicit ParsedPath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
      badDrive = (path[0] & 0xDF) != 'C';
      path.remove_prefix(2);
    }
    absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find_first_of("\\/", start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view part = path.substr(start, end - start);
      if (!part.empty()) parts.emplace_back(part);
      start = end + 1;
    }
  }
};

PosixDos::~PosixDos() {
  for (Handle& h : handles_) {
    if (h.fd >= 0) ::close(h.fd);
    if (h.lockFd >= 0) ::close(h.lockFd);
  }
}

int PosixDos::Fail(int error) {
  extended_ = error;
  return error;
}

int PosixDos::Critical(int number) {
  critical_ = number;
  extended_ = 19 + number;
  return doserr::kFailOnInt24;
}

int PosixDos::FromErrno(int error, IoKind kind) {
  switch (error) {
    case ENOENT: return Fail(doserr::kFileNotFound);
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return Fail(doserr::kPathNotFound);
    case EMFILE: case ENFILE: return Fail(doserr::kTooManyHandles);
    case EBADF: return Fail(kind == IoKind::kLookup ? doserr::kInvalidHandle : doserr::kAccessDenied);
    case EEXIST: return Fail(doserr::kFileExists);
    case EROFS: return kind == IoKind::kWrite ? Critical(criterr::kWriteProtect) : Fail(doserr::kAccessDenied);
    case EIO: return Critical(kind == IoKind::kRead ? criterr::kReadFault : criterr::kWriteFault);
    case ENXIO: case ENODEV: case ENOMEDIUM: return Critical(criterr::kNotReady);
    case ENOSPC: case EDQUOT: case EFBIG: case ETIMEDOUT: case ESTALE: case EMEDIUMTYPE:
      return Critical(criterr::kGeneralFailure);
    default: return Fail(doserr::kAccessDenied);  // EACCES, EPERM, EISDIR, ETXTBSY and the rest
  }
}

const PosixDos::Listing* PosixDos::List(const std::string& dirHost, int& error) {
  int fd = ::open(dirHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = errno;
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  Listing& listing = listings_[{st.st_dev, st.st_ino}];
  listing.lastUse = ++useClock_;
  if (!listing.racy && listing.mtime.tv_sec == st.st_mtim.tv_sec && listing.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    ::close(fd);
    return &listing;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    error = errno;
    ::close(fd);
    listings_.erase({st.st_dev, st.st_ino});
    return nullptr;
  }
  std::vector<std::string> names;
  while (const struct dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat est {};
      if (::fstatat(::dirfd(dir), e->d_name, &est, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(est.st_mode) ? DT_LNK : S_ISDIR(est.st_mode) ? DT_DIR : S_ISREG(est.st_mode) ? DT_REG : DT_CHR;
    }
    // Symbolic links stay: what they point to is decided at each use.
    if (type == DT_REG || type == DT_DIR || type == DT_LNK) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  std::vector<std::string> dosNames = AssignShortNames(names, &aliases_[{st.st_dev, st.st_ino}]);
  listing.entries.clear();
  listing.byDos.clear();
  for (std::size_t i = 0; i < names.size(); ++i) {
    listing.byDos.emplace(dosNames[i], i);
    listing.entries.push_back({std::move(names[i]), std::move(dosNames[i])});
  }
  listing.mtime = st.st_mtim;
  // File systems stamp with a coarse clock: a listing taken within a second of the last change
  // may miss a change that leaves the same mtime, so it is not reused.
  listing.racy = std::time(nullptr) - st.st_mtim.tv_sec < 2;
  if (listings_.size() > kCachedDirectories) {
    auto oldest = std::min_element(listings_.begin(), listings_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    listings_.erase(oldest);
  }
  return &listings_[{st.st_dev, st.st_ino}];
}

void PosixDos::Forget(const std::string& dirHost) {
  struct stat st {};
  if (::stat(dirHost.c_str(), &st) == 0) listings_.erase({st.st_dev, st.st_ino});
}

std::optional<PosixDos::DirEntry> PosixDos::Find(const std::string& dirHost, std::string_view component) {
  int error = 0;
  const Listing* listing = List(dirHost, error);
  if (listing == nullptr) {
    // A directory that may be passed through but not read: only the exact host name works.
    struct stat st {};
    if (::lstat(Join(dirHost, component).c_str(), &st) != 0) return std::nullopt;
    return DirEntry{std::string(component), UpperAscii(component)};
  }
  const auto& entries = listing->entries;
  auto exact = std::lower_bound(entries.begin(), entries.end(), component,
                                [](const DirEntry& e, std::string_view name) { return e.host < name; });
  if (exact != entries.end() && exact->host == component) return *exact;
  if (auto dos = listing->byDos.find(UpperAscii(component)); dos != listing->byDos.end())
    return entries[dos->second];
  for (const DirEntry& e : entries)
    if (EqualsNoCase(e.host, component)) return e;
  return std::nullopt;
}

int PosixDos::CurrentHostDir(std::string& host) {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return FromErrno(errno, IoKind::kLookup);
    buffer.resize(buffer.size() * 2);
  }
  host = buffer.data();
  if (!root_.Below(host)) host = root_.Dir();
  return doserr::kOk;
}

int PosixDos::ResolveDir(const ParsedPath& path, std::size_t count, std::string& host) {
  if (path.badDrive) return Fail(doserr::kPathNotFound);
  host = root_.Dir();
  if (!path.absolute)
    if (int error = CurrentHostDir(host)) return error;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = path.parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (host == root_.Dir()) return Fail(doserr::kPathNotFound);
      host = Parent(host);
      continue;
    }
    std::optional<DirEntry> entry = Find(host, part);
    struct stat st {};
    if (!entry || ::stat(Join(host, entry->host).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return Fail(doserr::kPathNotFound);
    host = Join(host, entry->host);
  }
  return doserr::kOk;
}

int PosixDos::ResolveFile(std::string_view path, Target& target) {
  if (paths_ == Paths::kLinux) {
    if (path.empty()) return Fail(doserr::kFileNotFound);
    target.host = std::string(path);
    target.name = BaseName(path);
  } else if (int error = ResolveDosFile(path, target)) {
    return error;
  }
  // A dangling symbolic link, a device, a FIFO or a socket does not exist.
  if (::stat(target.host.c_str(), &target.st) != 0)
    return errno == ENOENT || errno == ELOOP ? Fail(doserr::kFileNotFound) : FromErrno(errno, IoKind::kLookup);
  if (!IsFileOrDir(target.st)) return Fail(doserr::kFileNotFound);
  return doserr::kOk;
}

int PosixDos::ResolveDosFile(std::string_view path, Target& target) {
  ParsedPath parsed(path);
  if (parsed.parts.empty()) return Fail(parsed.absolute || parsed.badDrive ? doserr::kPathNotFound : doserr::kFileNotFound);
  std::string dir;
  if (int error = ResolveDir(parsed, parsed.parts.size() - 1, dir)) return error;
  const std::string& last = parsed.parts.back();
  if (last == "." || last == "..") {
    if (int error = ResolveDir(parsed, parsed.parts.size(), target.host)) return error;
    target.name = last;
  } else {
    std::optional<DirEntry> entry = Find(dir, last);
    if (!entry) return Fail(doserr::kFileNotFound);
    target.host = Join(dir, entry->host);
    target.name = entry->host;
  }
  return doserr::kOk;
}

FindEntry PosixDos::MakeEntry(std::string dosName, const Target& target) {
  FindEntry entry;
  entry.name = std::move(dosName);
  const struct stat& st = target.st;
  if (S_ISDIR(st.st_mode)) {
    entry.attr = dosattr::kDirectory;
  } else {
    entry.attr = dosattr::kArchive;
    // Without write bits a file is read-only even for root, who could otherwise write it.
    const bool relative = target.dirFd >= 0;
    if ((st.st_mode & 0222) == 0 ||
        ::faccessat(relative ? target.dirFd : AT_FDCWD, (relative ? target.name : target.host).c_str(), W_OK,
                    AT_EACCESS) != 0)
      entry.attr |= dosattr::kReadOnly;
    entry.size = static_cast<std::uint64_t>(st.st_size);
  }
  if (!target.name.empty() && target.name[0] == '.' && target.name != "." && target.name != "..")
    entry.attr |= dosattr::kHidden;
  struct tm local {};
  time_t mtime = st.st_mtim.tv_sec;
  ::localtime_r(&mtime, &local);
  entry.year = local.tm_year + 1900;
  entry.month = local.tm_mon + 1;
  entry.day = local.tm_mday;
  entry.hour = local.tm_hour;
  entry.minute = local.tm_min;
  entry.second = local.tm_sec / 2 * 2;
  return entry;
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
  struct stat a {}, b {};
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
  if (S_ISDIR(target.st.st_mode)) return Fail(doserr::kAccessDenied);
  if (access != 0 && ((MakeEntry("", target).attr & dosattr::kReadOnly) || !root_.Holds(target.host)))
    return Fail(doserr::kAccessDenied);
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

namespace {

bool AnyEntrySpelled(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    if (EqualsNoCase(e->d_name, name)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

int PosixDos::CreateNew(std::string_view path, std::uint16_t& handle) {
  Begin();
  if (paths_ == Paths::kLinux) {
    if (path.empty()) return Fail(doserr::kPathNotFound);
    return CreateHost(std::string(path), handle);
  }
  ParsedPath parsed(path);
  if (parsed.parts.empty()) return Fail(doserr::kPathNotFound);
  const std::string& name = parsed.parts.back();
  if (name == "." || name == "..") return Fail(doserr::kAccessDenied);
  if (HasWildcard(name)) return Fail(doserr::kPathNotFound);
  std::string dir;
  if (int error = ResolveDir(parsed, parsed.parts.size() - 1, dir)) return error;
  // An alias or another spelling of an existing entry names that entry: it exists. So does
  // any other kind of entry (a device, a FIFO), which the listings leave out: /DEV/FULL must
  // never become a new file beside /dev/full.
  if (Find(dir, name) || AnyEntrySpelled(dir, name)) return Fail(doserr::kFileExists);
  return CreateHost(Join(dir, name), handle);
}

int PosixDos::CreateHost(const std::string& host, std::uint16_t& handle) {
  int slot = FreeSlot();
  if (slot < 0) return Fail(doserr::kTooManyHandles);
  if (!root_.Holds(host)) return Fail(doserr::kAccessDenied);
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Fail(doserr::kPathNotFound) : FromErrno(errno, IoKind::kWrite);
  if (paths_ == Paths::kDos) Forget(Parent(host));
  handles_[slot] = {fd, -1};
  handle = static_cast<std::uint16_t>(kFirstHandle + slot);
  return doserr::kOk;
}

int PosixDos::ResolveReal(std::string_view path, std::string& host, bool& exists, struct stat& st) {
  Target target;
  const int error = ResolveFile(path, target);
  exists = error == doserr::kOk;
  if (error == doserr::kFileNotFound) {
    // Nothing there yet: the place is the path itself.
    if (paths_ == Paths::kLinux) {
      host = std::string(path);
      return doserr::kOk;
    }
    ParsedPath parsed(path);
    std::string dir;
    if (int failed = ResolveDir(parsed, parsed.parts.size() - 1, dir)) return failed;
    host = Join(dir, parsed.parts.back());
    return doserr::kOk;
  }
  if (error != doserr::kOk) return error;
  const std::optional<std::string> real = RealPath(target.host);
  if (!real) return FromErrno(errno, IoKind::kLookup);
  host = *real;
  st = target.st;
  return doserr::kOk;
}

int PosixDos::CreateTemp(std::string_view beside, std::string& name, std::uint16_t& handle) {
  Begin();
  std::string real;
  bool exists = false;
  struct stat st {};
  if (int error = ResolveReal(beside, real, exists, st)) return error;
  if (exists && !S_ISREG(st.st_mode)) return Fail(doserr::kAccessDenied);
  const std::string dir = DirPart(real);
  std::optional<std::string> dosDir;
  if (paths_ == Paths::kDos && !(dosDir = DosDirOf(dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir)))
    return Fail(doserr::kPathNotFound);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char base[16];
    std::snprintf(base, sizeof base, "TVX%05X.TMP", static_cast<unsigned>(::getpid() * 100 + tempSerial_++) & 0xFFFFF);
    if (paths_ == Paths::kDos && AnyEntrySpelled(dir, base)) continue;
    const int error = CreateHost(dir + base, handle);
    if (error == doserr::kFileExists) continue;
    if (error != doserr::kOk) return error;
    if (exists) {
      // Never more open than the file it is to replace, not even while it is written.
      // The owner and group where the process may set them, else the group alone, else neither.
      const int fd = handles_[handle - kFirstHandle].fd;
      const bool owned = ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
      static_cast<void>(owned);
      ::fchmod(fd, st.st_mode & 0777);
    }
    name = paths_ == Paths::kLinux ? dir + base : *dosDir + base;
    return doserr::kOk;
  }
  return Fail(doserr::kFileExists);
}

int PosixDos::Replace(std::string_view from, std::string_view to) {
  Begin();
  Target source;
  if (int error = ResolveFile(from, source)) return error;
  if (!S_ISREG(source.st.st_mode)) return Fail(doserr::kAccessDenied);
  std::string host;
  bool exists = false;
  struct stat st {};
  if (int error = ResolveReal(to, host, exists, st)) return error;
  struct stat link {};
  if (::lstat(host.c_str(), &link) == 0 && !S_ISREG(link.st_mode)) return Fail(doserr::kAccessDenied);
  if (!root_.Holds(source.host) || !root_.Holds(host)) return Fail(doserr::kAccessDenied);
  if (::rename(source.host.c_str(), host.c_str()) != 0) return FromErrno(errno, IoKind::kWrite);
  if (paths_ == Paths::kDos) {
    Forget(Parent(source.host));
    Forget(Parent(host));
  }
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

// A write that runs out of space after part of the data reports success with the bytes that
// were written, DOS's disk-full short write; running out before any byte was written goes
// through the critical-error path like any other device error.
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
      if ((errno == ENOSPC || errno == EDQUOT) && written > 0) return doserr::kOk;
      written = 0;
      return FromErrno(errno, IoKind::kWrite);
    }
    written += static_cast<std::uint32_t>(n);
  }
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

int PosixDos::Delete(std::string_view path) {
  Begin();
  Target target;
  if (int error = ResolveFile(path, target)) return error;
  if (S_ISDIR(target.st.st_mode) || (MakeEntry("", target).attr & dosattr::kReadOnly) || !root_.Holds(target.host))
    return Fail(doserr::kAccessDenied);
  if (::unlink(target.host.c_str()) != 0) return FromErrno(errno, IoKind::kWrite);
  if (paths_ == Paths::kDos) Forget(Parent(target.host));
  return doserr::kOk;
}

int PosixDos::FindFirst(std::string_view spec, std::uint8_t attrMask, FindState& state, FindEntry& found) {
  Begin();
  state = FindState{};
  if (paths_ == Paths::kLinux) {
    // The entry the path names, as stat(2) sees it; no pattern.
    Target target;
    if (int error = ResolveFile(spec, target)) return error;
    FindEntry entry = MakeEntry(target.name, target);
    if (entry.attr & (dosattr::kHidden | dosattr::kDirectory) & ~attrMask) return Fail(doserr::kFileNotFound);
    state.matches.push_back(std::move(entry));
    found = state.matches[0];
    state.next = 1;
    return doserr::kOk;
  }
  std::size_t split = spec.find_last_of("\\/:");
  std::string_view dirPart = split == std::string_view::npos ? std::string_view() : spec.substr(0, split + 1);
  std::string_view name = split == std::string_view::npos ? spec : spec.substr(split + 1);
  std::string dir;
  ParsedPath parsed(dirPart);
  if (int error = ResolveDir(parsed, parsed.parts.size(), dir)) return error;

  const std::uint8_t hiddenBits = dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory;
  auto add = [&](std::string dosName, Target target) {
    if (!IsFileOrDir(target.st)) return;
    FindEntry entry = MakeEntry(std::move(dosName), target);
    if ((entry.attr & hiddenBits & ~attrMask) == 0) state.matches.push_back(std::move(entry));
  };
  auto addDots = [&](auto wanted) {
    if (dir == root_.Dir()) return;
    for (std::string dot : {".", ".."}) {
      Target target{dot == "." ? dir : Parent(dir), dot, {}};
      if (wanted(dot) && ::stat(target.host.c_str(), &target.st) == 0) add(dot, target);
    }
  };

  if (!HasWildcard(name)) {
    // A plain name is looked up as any path component is, so host spellings are found too.
    if (name == "." || name == "..") {
      addDots([&](std::string_view dot) { return dot == name; });
    } else if (!name.empty()) {
      if (std::optional<DirEntry> entry = Find(dir, name)) {
        Target target{Join(dir, entry->host), entry->host, {}};
        if (::stat(target.host.c_str(), &target.st) == 0) add(entry->dos, target);
      }
    }
    if (state.matches.empty()) return Fail(doserr::kFileNotFound);
  } else {
    int error = 0;
    const Listing* listing = List(dir, error);
    if (listing == nullptr) return FromErrno(error, IoKind::kLookup);
    std::vector<DirEntry> entries = listing->entries;  // the cache may change while we stat
    const std::string pattern(name);
    addDots([&](std::string_view dot) { return MatchesWildcard(pattern, dot); });
    // Looking names up from the directory's own descriptor spares a walk of the whole path
    // for every entry of a large directory.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    for (DirEntry& e : entries) {
      if (!MatchesWildcard(pattern, e.dos)) continue;
      Target target{Join(dir, e.host), e.host, {}, dirFd};
      const int found = dirFd >= 0 ? ::fstatat(dirFd, e.host.c_str(), &target.st, 0)
                                   : ::stat(target.host.c_str(), &target.st);
      if (found == 0) add(e.dos, target);
    }
    if (dirFd >= 0) ::close(dirFd);
    if (state.matches.empty()) return Fail(doserr::kNoMoreFiles);
  }
  found = state.matches[0];
  state.next = 1;
  return doserr::kOk;
}

int PosixDos::FindNext(FindState& state, FindEntry& found) {
  Begin();
  if (state.next >= state.matches.size()) return Fail(doserr::kNoMoreFiles);
  found = state.matches[state.next++];
  return doserr::kOk;
}

int PosixDos::GetCurrentDir(int drive, std::string& dir) {
  Begin();
  if (drive != 0 && drive != 3) return Fail(doserr::kInvalidDrive);
  std::string host;
  if (int error = CurrentHostDir(host)) return error;
  std::string walked = root_.Dir(), out;
  for (const std::string& part : ParsedPath(root_.Below(host).value_or("")).parts) {
    std::string dosName = UpperAscii(part);
    int error = 0;
    if (const Listing* listing = List(walked, error)) {
      auto it = std::lower_bound(listing->entries.begin(), listing->entries.end(), part,
                                 [](const DirEntry& e, const std::string& name) { return e.host < name; });
      if (it != listing->entries.end() && it->host == part) dosName = it->dos;
    }
    if (!out.empty()) out.push_back('\\');
    out += dosName;
    walked = Join(walked, part);
  }
  dir = std::move(out);
  return doserr::kOk;
}

int PosixDos::ChangeDir(std::string_view path) {
  Begin();
  if (paths_ == Paths::kLinux) {
    if (::chdir(std::string(path).c_str()) == 0) return doserr::kOk;
    return errno == ENOENT ? Fail(doserr::kPathNotFound) : FromErrno(errno, IoKind::kLookup);
  }
  ParsedPath parsed(path);
  if (path.empty()) return Fail(doserr::kPathNotFound);
  std::string host;
  if (int error = ResolveDir(parsed, parsed.parts.size(), host)) return error;
  if (::chdir(host.c_str()) != 0)
    return errno == ENOENT ? Fail(doserr::kPathNotFound) : FromErrno(errno, IoKind::kLookup);
  return doserr::kOk;
}

int PosixDos::DiskSize(int drive, std::uint32_t& bytes) {
  Begin();
  if (drive != 0 && drive != 3) return Fail(doserr::kInvalidDrive);
  struct statvfs fs {};
  if (::statvfs(root_.Dir().c_str(), &fs) != 0) return FromErrno(errno, IoKind::kRead);
  unsigned long long total = static_cast<unsigned long long>(fs.f_blocks) * fs.f_frsize;
  bytes = static_cast<std::uint32_t>(std::min<unsigned long long>(total, INT32_MAX));
  return doserr::kOk;
}

std::optional<std::string> PosixDos::DosNameIn(const std::string& dirHost, const std::string& name) {
  int error = 0;
  if (const Listing* listing = List(dirHost, error)) {
    auto it = std::lower_bound(listing->entries.begin(), listing->entries.end(), name,
                               [](const DirEntry& e, const std::string& n) { return e.host < n; });
    if (it != listing->entries.end() && it->host == name) return it->dos;
    return std::nullopt;
  }
  // A directory that may be passed through but not read takes its names as they are.
  return name;
}

std::optional<std::string> PosixDos::DosDirOf(const std::string& realDirHost) {
  const std::optional<std::string> below = root_.Below(realDirHost);
  if (!below) return std::nullopt;
  std::string out = "C:\\", walked = root_.Dir();
  for (std::size_t start = 1; start < below->size();) {
    std::size_t end = below->find('/', start);
    if (end == std::string::npos) end = below->size();
    const std::string part = below->substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::optional<std::string> dosName = DosNameIn(walked, part);
    if (!dosName) return std::nullopt;
    out += *dosName + "\\";
    walked = Join(walked, part);
  }
  return out;
}

std::optional<std::string> PosixDos::HostPathOf(std::string_view dosPath) {
  Begin();
  Target target;
  if (ResolveDosFile(dosPath, target) != doserr::kOk) return std::nullopt;
  if (::stat(target.host.c_str(), &target.st) != 0 || !IsFileOrDir(target.st)) return std::nullopt;
  return target.host;
}

std::optional<std::string> PosixDos::SpellingFor(std::string_view linuxPath, std::string_view typed) {
  const std::string named(linuxPath);
  struct stat st {}, reachedSt {};
  if (::lstat(named.c_str(), &st) != 0) return std::string(typed);  // a DOS name, a pattern or nothing
  const bool entry = ::stat(named.c_str(), &st) == 0 && IsFileOrDir(st);
  // A pattern is a pattern to the viewer, even when a file has that name.
  const std::optional<std::string> reached = HasWildcard(typed) ? std::nullopt : HostPathOf(typed);
  auto reachesNamed = [&](const std::optional<std::string>& host) {
    return entry && host && ::stat(host->c_str(), &reachedSt) == 0 && reachedSt.st_dev == st.st_dev &&
           reachedSt.st_ino == st.st_ino;
  };
  if (reachesNamed(reached)) return std::string(typed);
  if (entry) {
    const std::optional<std::string> alias = DosPathOf(linuxPath);
    if (alias && reachesNamed(HostPathOf(*alias))) return alias;
  }
  // Never another file than the one named.
  if (reached) return std::nullopt;
  return std::string(typed);
}

std::optional<std::string> PosixDos::DosPathOf(std::string_view linuxPath) {
  std::string path(linuxPath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string base = BaseName(path), dir = DirPart(path);
  if (base.empty() || base == "." || base == "..") {
    // A directory by its place: the DOS names on the way to it.
    const std::optional<std::string> real = RealPath(path);
    std::optional<std::string> dos = real ? DosDirOf(*real) : std::nullopt;
    if (dos && dos->size() > 3) dos->pop_back();
    return dos;
  }
  const std::optional<std::string> realDir = RealPath(dir.empty() ? "." : dir);
  if (!realDir) return std::nullopt;
  const std::optional<std::string> name = DosNameIn(*realDir, base);
  if (!name || dir.empty()) return name;
  const std::optional<std::string> dosDir = DosDirOf(*realDir);
  return dosDir ? std::optional<std::string>(*dosDir + *name) : std::nullopt;
}

}  // namespace tavix
