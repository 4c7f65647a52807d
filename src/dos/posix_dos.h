#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/directory_cache.h"
#include "dos/dos.h"
#include "dos/host_root.h"

namespace tavix {

struct ParsedPath;

// The DOS personality over POSIX. One drive, C:, is the root: the Linux root unless told
// otherwise, and nothing outside it is changed (see HostRoot). The current directory is the
// process's own (the root while that lies outside it). Names show as DOS names (8.3 or ~N aliases); lookups are
// case-insensitive and also accept a component spelled as its host name, so long names typed by the user work. Only
// regular files and directories exist: devices, FIFOs and sockets are never listed nor opened. With Linux paths, the
// batch modes' way, every path is a Linux path opened as given, as cat opens it: no drive, no case folding, no aliases,
// and a backslash is part of a name.
class PosixDos : public Dos {
 public:
  static constexpr int kFirstHandle = 5;
  static constexpr int kMaxHandles = 250;  // handles 5 .. 254; the next open gives error 4
  enum class Paths { kDos, kLinux };

  explicit PosixDos(Paths paths = Paths::kDos, const std::string& root = "/") : paths_(paths), root_(root) {}
  PosixDos(const PosixDos&) = delete;
  PosixDos& operator=(const PosixDos&) = delete;
  ~PosixDos() override;  // closes the handles still open

  int Open(std::string_view path, std::uint8_t mode, std::uint16_t& handle) override;
  int CreateNew(std::string_view path, std::uint16_t& handle) override;
  int Close(std::uint16_t handle) override;
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override;
  int Write(std::uint16_t handle, const void* data, std::uint32_t count, std::uint32_t& written) override;
  int Seek(std::uint16_t handle, int method, std::int64_t offset, std::uint64_t& position) override;
  int Delete(std::string_view path) override;
  int CreateTemp(std::string_view beside, std::string& name, std::uint16_t& handle) override;
  int Replace(std::string_view from, std::string_view to) override;
  // Maps large files instead of reading them.
  int ReadWhole(std::uint16_t handle, std::uint64_t length, FileBytes& bytes) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Status(std::uint16_t handle, FileStatus& status) override;
  int HostPath(std::string_view path, std::string& host) override;
  int FindFirst(std::string_view spec, std::uint8_t attrMask, FindState& state, FindEntry& found) override;
  int FindFirstFor(FindNeeds needs, std::string_view spec, std::uint8_t attrMask, FindState& state,
                   FindEntry& found) override;
  int FindNext(FindState& state, FindEntry& found) override;
  int CurrentDrive() override { return 2; }
  void SelectDrive(int) override {}  // C: is the only drive
  int GetCurrentDir(int drive, std::string& dir) override;
  int ChangeDir(std::string_view path) override;
  int DiskSize(int drive, std::uint32_t& bytes) override;
  int ExtendedError() override { return extended_; }
  int CriticalError() override { return critical_; }
  int HostError() override { return host_; }

  // For the viewer's command line, on DOS paths. The host path of the file or directory a DOS
  // path reaches, if any.
  std::optional<std::string> HostPathOf(std::string_view dosPath);
  // A DOS path that reaches exactly what a Linux path names: its DOS name in the current
  // directory for a bare name, else C:\ and the DOS name of each directory on its way (links
  // resolved) and its own; aliases wherever the names need them.
  std::optional<std::string> DosPathOf(std::string_view linuxPath);
  // The DOS path for the viewer to take for a Linux path from its command line, given the
  // path `typed` the viewer reads there (the Linux path in DOS form, upper-cased): `typed`
  // when it reaches what the Linux path names, or when that names no file or directory and
  // `typed` reaches nothing else; else its DOS path through aliases. Nothing when only another
  // file could be reached.
  std::optional<std::string> SpellingFor(std::string_view linuxPath, std::string_view typed);

 private:
  enum class IoKind { kLookup, kRead, kWrite };
  struct Target {
    std::string host;
    std::string name;  // host name of the last component
    struct stat st {};
    int dirFd = -1;  // an open descriptor of its directory, when the caller has one
  };
  struct Search;

  void Begin() { critical_ = criterr::kNone, host_ = 0; }
  int Fail(int error);
  // A failure the host reported as `hostError` (errno), in DOS's words `error`.
  int FailFrom(int error, int hostError) {
    host_ = hostError;
    return Fail(error);
  }
  int Critical(int number);
  int FromErrno(int error, IoKind kind);
  int ResolveDir(const ParsedPath& path, std::size_t count, std::string& host);
  // What a path names, in the way the paths are taken; it must exist as a file or directory.
  int ResolveFile(std::string_view path, Target& target);
  int ResolveDosFile(std::string_view path, Target& target);
  // The host path of what `path` names, through links, for files that take another's place;
  // `exists` tells whether it names anything.
  int ResolveReal(std::string_view path, std::string& host, bool& exists, struct stat& st);
  int FindNamed(const std::string& dir, std::string_view name, std::uint8_t attrMask, FindNeeds needs,
                FindState& state);
  std::string DosNameFound(const std::string& dir, const DirEntry& entry);
  std::optional<std::string> DosNameIn(const std::string& dirHost, const std::string& name);
  std::optional<std::string> DosDirOf(const std::string& realDirHost);
  int CurrentHostDir(std::string& host);
  // The host path a new file of the name `path` takes; kFileExists when anything has it.
  int NewPlace(std::string_view path, std::string& host);
  int CreateHost(const std::string& host, std::uint16_t& handle, mode_t mode);
  struct Handle {
    int fd = -1;
    int lockFd = -1;  // a readable description of a write-only handle's file, for its locks
  };
  int* Slot(std::uint16_t handle);
  int FreeSlot();
  bool TakeShareLocks(int fd, int access, int share);
  int LockDescription(int fd, int access, const std::string& host);
  static FindEntry MakeEntry(std::string dosName, const Target& target);
  static bool IsReadOnly(const Target& target);

  std::vector<Handle> handles_ = std::vector<Handle>(kMaxHandles);
  DirectoryCache cache_;
  Paths paths_;
  HostRoot root_;
  int critical_ = criterr::kNone;
  int extended_ = 0;
  int host_ = 0;
};

// What an open descriptor holds from where it stands to its end (standard input viewed in
// place of a file), taken as PosixDos takes a file: a large regular file at its start
// mapped, anything else (a pipe, a smaller file) read. `details` are what a directory
// search would say of it: its size, its time (a file's last change, else now) and
// read-only, since nothing can write it back. 0, or the errno that stopped it.
int ReadDescriptorWhole(int fd, FileBytes& bytes, FindEntry& details);

}  // namespace tavix
