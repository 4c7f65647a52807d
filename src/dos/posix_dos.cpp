// The POSIX DOS layer's paths: DOS paths resolved to host paths, files made, replaced and
// removed, the current directory.
#include "dos/posix_dos.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "dos/host_paths.h"
#include "dos/short_names.h"
#include "dos/temp_name.h"

namespace tavix {

using namespace host;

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
  host_ = error;
  switch (error) {
    case ENOENT: return Fail(doserr::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Fail(doserr::kPathNotFound);
    case EMFILE:
    case ENFILE: return Fail(doserr::kTooManyHandles);
    case EBADF: return Fail(kind == IoKind::kLookup ? doserr::kInvalidHandle : doserr::kAccessDenied);
    case EEXIST: return Fail(doserr::kFileExists);
    case EROFS: return kind == IoKind::kWrite ? Critical(criterr::kWriteProtect) : Fail(doserr::kAccessDenied);
    case EIO: return Critical(kind == IoKind::kRead ? criterr::kReadFault : criterr::kWriteFault);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return Critical(criterr::kNotReady);
    case ENOSPC:
    case EDQUOT: return Fail(doserr::kDiskFull);
    case EFBIG:
    case ETIMEDOUT:
    case ESTALE:
    case EMEDIUMTYPE: return Critical(criterr::kGeneralFailure);
    default: return Fail(doserr::kAccessDenied);  // EACCES, EPERM, EISDIR, ETXTBSY and the rest
  }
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
    std::optional<DirEntry> entry = cache_.Find(host, part);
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
    return errno == ENOENT || errno == ELOOP ? FailFrom(doserr::kFileNotFound, errno)
                                             : FromErrno(errno, IoKind::kLookup);
  if (!IsFileOrDir(target.st)) return Fail(doserr::kFileNotFound);
  return doserr::kOk;
}

int PosixDos::ResolveDosFile(std::string_view path, Target& target) {
  ParsedPath parsed(path);
  if (parsed.parts.empty())
    return Fail(parsed.absolute || parsed.badDrive ? doserr::kPathNotFound : doserr::kFileNotFound);
  std::string dir;
  if (int error = ResolveDir(parsed, parsed.parts.size() - 1, dir)) return error;
  const std::string& last = parsed.parts.back();
  if (last == "." || last == "..") {
    if (int error = ResolveDir(parsed, parsed.parts.size(), target.host)) return error;
    target.name = last;
  } else {
    std::optional<DirEntry> entry = cache_.Find(dir, last);
    if (!entry) return Fail(doserr::kFileNotFound);
    target.host = Join(dir, entry->host);
    target.name = entry->host;
  }
  return doserr::kOk;
}

bool PosixDos::IsReadOnly(const Target& target) {
  // Without write bits a file is read-only even for root, who could otherwise write it.
  const bool relative = target.dirFd >= 0;
  return (target.st.st_mode & 0222) == 0 ||
         ::faccessat(relative ? target.dirFd : AT_FDCWD, (relative ? target.name : target.host).c_str(), W_OK,
                     AT_EACCESS) != 0;
}

FindEntry PosixDos::MakeEntry(std::string dosName, const Target& target) {
  FindEntry entry;
  entry.name = std::move(dosName);
  const struct stat& st = target.st;
  if (S_ISDIR(st.st_mode)) {
    entry.attr = dosattr::kDirectory;
  } else {
    entry.attr = dosattr::kArchive;
    if (IsReadOnly(target)) entry.attr |= dosattr::kReadOnly;
    entry.size = static_cast<std::uint64_t>(st.st_size);
  }
  if (!target.name.empty() && target.name[0] == '.' && target.name != "." && target.name != "..")
    entry.attr |= dosattr::kHidden;
  host::SetEntryTime(entry, st.st_mtim.tv_sec);
  return entry;
}

int PosixDos::NewPlace(std::string_view path, std::string& host) {
  if (paths_ == Paths::kLinux) {
    if (path.empty()) return Fail(doserr::kPathNotFound);
    host = std::string(path);
    return doserr::kOk;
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
  if (cache_.Find(dir, name) || cache_.AnySpelled(dir, name)) return Fail(doserr::kFileExists);
  host = Join(dir, name);
  return doserr::kOk;
}

int PosixDos::CreateNew(std::string_view path, std::uint16_t& handle) {
  Begin();
  std::string host;
  if (int error = NewPlace(path, host)) return error;
  return CreateHost(host, handle, 0666);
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
  for (unsigned serial = 0; serial < 100; ++serial) {
    const std::string base = TempNameFor(BaseName(real), serial);
    if (paths_ == Paths::kDos && cache_.AnySpelled(dir, base)) continue;
    // Never more open than the file it is to replace, not even for a moment: only its owner
    // may open it until it has the old file's owner and group, and only then its mode.
    const int error = CreateHost(dir + base, handle, exists ? st.st_mode & 0600 : 0666);
    if (error == doserr::kFileExists) continue;
    if (error != doserr::kOk) return error;
    if (exists) {
      // The owner and group where the process may set them, else the group alone, else neither.
      const int fd = handles_[handle - kFirstHandle].fd;
      const bool owned =
          ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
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
    cache_.Forget(Parent(source.host));
    cache_.Forget(Parent(host));
  }
  return doserr::kOk;
}

int PosixDos::Delete(std::string_view path) {
  Begin();
  Target target;
  if (int error = ResolveFile(path, target)) return error;
  if (S_ISDIR(target.st.st_mode) || IsReadOnly(target) || !root_.Holds(target.host)) return Fail(doserr::kAccessDenied);
  if (::unlink(target.host.c_str()) != 0) return FromErrno(errno, IoKind::kWrite);
  if (paths_ == Paths::kDos) cache_.Forget(Parent(target.host));
  return doserr::kOk;
}

int PosixDos::Rename(std::string_view from, std::string_view to) {
  Begin();
  Target source;
  if (int error = ResolveFile(from, source)) return error;
  if (!S_ISREG(source.st.st_mode)) return Fail(doserr::kAccessDenied);
  std::string host;
  if (int error = NewPlace(to, host)) return error;
  if (!root_.Holds(source.host) || !root_.Holds(host)) return Fail(doserr::kAccessDenied);
  if (::renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system that cannot rename so still links without replacing.
    if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno, IoKind::kWrite);
    if (::link(source.host.c_str(), host.c_str()) != 0) return FromErrno(errno, IoKind::kWrite);
    ::unlink(source.host.c_str());
  }
  if (paths_ == Paths::kDos) {
    cache_.Forget(Parent(source.host));
    cache_.Forget(Parent(host));
  }
  return doserr::kOk;
}

int PosixDos::HostPath(std::string_view path, std::string& host) {
  Begin();
  Target target;
  if (int error = ResolveFile(path, target)) return error;
  host = target.host;
  return doserr::kOk;
}

int PosixDos::GetCurrentDir(int drive, std::string& dir) {
  Begin();
  if (drive != 0 && drive != 3) return Fail(doserr::kInvalidDrive);
  std::string host;
  if (int error = CurrentHostDir(host)) return error;
  std::string walked = root_.Dir(), out;
  for (const std::string& part : ParsedPath(root_.Below(host).value_or("")).parts) {
    DirectoryCache::DosName dosName = cache_.DosNameOf(walked, part);
    if (!out.empty()) out.push_back('\\');
    out += dosName.status == DirectoryCache::DosName::kFound ? dosName.name : UpperAscii(part);
    walked = Join(walked, part);
  }
  dir = std::move(out);
  return doserr::kOk;
}

int PosixDos::ChangeDir(std::string_view path) {
  Begin();
  if (paths_ == Paths::kLinux) {
    if (::chdir(std::string(path).c_str()) == 0) return doserr::kOk;
    return errno == ENOENT ? FailFrom(doserr::kPathNotFound, ENOENT) : FromErrno(errno, IoKind::kLookup);
  }
  ParsedPath parsed(path);
  if (path.empty()) return Fail(doserr::kPathNotFound);
  std::string host;
  if (int error = ResolveDir(parsed, parsed.parts.size(), host)) return error;
  if (::chdir(host.c_str()) != 0)
    return errno == ENOENT ? FailFrom(doserr::kPathNotFound, ENOENT) : FromErrno(errno, IoKind::kLookup);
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

}  // namespace tavix
