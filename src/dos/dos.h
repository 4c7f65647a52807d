#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// DOS error numbers (interrupt 21h), as the program sees them.
namespace doserr {
inline constexpr int kOk = 0;
inline constexpr int kInvalidFunction = 1;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyHandles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidAccess = 12;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kDiskFull = 39;  // "insufficient disk space" of DOS 4 and later
inline constexpr int kFileExists = 80;
inline constexpr int kFailOnInt24 = 83;  // a call ended by the critical-error path
}  // namespace doserr

// Critical-error numbers (what interrupt 24h would be told).
namespace criterr {
inline constexpr int kNone = -1;
inline constexpr int kWriteProtect = 0;
inline constexpr int kUnknownUnit = 1;
inline constexpr int kNotReady = 2;
inline constexpr int kSeekError = 6;
inline constexpr int kUnknownMedia = 7;
inline constexpr int kWriteFault = 10;
inline constexpr int kReadFault = 11;
inline constexpr int kGeneralFailure = 12;
}  // namespace criterr

// DOS attribute bits.
namespace dosattr {
inline constexpr std::uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08, kDirectory = 0x10,
                              kArchive = 0x20;
}

// One directory entry as a directory search reports it.
struct FindEntry {
  std::string name;  // as DOS shows it: upper case 8.3 name or short alias
  std::uint8_t attr = 0;
  std::uint64_t size = 0;                                              // whole, however large
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // local time, even seconds
};

// What finds a search's entries as they are asked for, for implementations that do.
struct FindCursor {
  virtual ~FindCursor() = default;
  virtual bool Next(FindEntry& found) = 0;  // false at the end
};

// What an open file is and how it stands: which file (device and inode), its length and the
// time of its last change, so that a caller can tell when another program changed it.
struct FileStatus {
  std::uint64_t device = 0, inode = 0;
  std::uint64_t size = 0;
  std::int64_t changedSeconds = 0, changedNanoseconds = 0;
};

// The state of one directory search (the find record of the disk transfer area): the
// entries found, or the cursor that finds them.
struct FindState {
  std::vector<FindEntry> matches;
  std::size_t next = 0;
  std::shared_ptr<FindCursor> cursor;
};

// The first bytes of a file, readable for as long as they are kept, whatever happens to the
// handle they came through.
struct FileBytes {
  std::shared_ptr<const std::uint8_t[]> data;
  std::uint64_t size = 0;
  // How many of the first bytes are pages of a mapping that reads them from the file again
  // once given back (GiveBack); 0 for bytes held in memory.
  std::uint64_t shared = 0;
  const std::uint8_t* begin() const { return data.get(); }
  const std::uint8_t* end() const { return data.get() + size; }
};

// Gives back the memory of the pages of [from, to) of `bytes` that are the file's own (the
// page `from` is in too: the caller is done with every byte before `to`, and called last
// with `from`), so that a scan of a large mapped file holds only the pages it is reading.
void GiveBack(const FileBytes& bytes, std::uint64_t from, std::uint64_t to);

// The DOS personality: files by handle, directory search, current drive and directory.
// Paths are DOS paths ("C:\HOME\SYSOP\WELCOME", "GEN\WELCOME", ".."), unless the
// implementation is told to take Linux paths as given.
// Every call returns a DOS error number, 0 for success. A device error during a call goes
// through the critical-error path: CriticalError() then reports its number until the next call.
class Dos {
 public:
  virtual ~Dos() = default;

  // 3Dh. mode = access (0 read, 1 write, 2 read/write) + share x 16
  // (0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none).
  virtual int Open(std::string_view path, std::uint8_t mode, std::uint16_t& handle) = 0;
  // 5Bh: creates a new file for writing; fails with kFileExists when the name exists, and
  // never follows or replaces an existing name, even one that appears meanwhile.
  virtual int CreateNew(std::string_view path, std::uint16_t& handle) = 0;
  virtual int Close(std::uint16_t handle) = 0;  // 3Eh
  virtual int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) = 0;
  // 40h. A count of 0 sets the file's length to the current position.
  virtual int Write(std::uint16_t handle, const void* data, std::uint32_t count, std::uint32_t& written) = 0;
  // 42h with 64-bit offsets, so that files of any size are reached. method 0 from the start,
  // 1 from the current position, 2 from the end; a position before the start is refused.
  virtual int Seek(std::uint16_t handle, int method, std::int64_t offset, std::uint64_t& position) = 0;
  virtual int Delete(std::string_view path) = 0;  // 41h
  // A new file for writing, of a fresh name in the directory of the file `beside` names (of
  // the file a link there points to). Where `beside` exists, the new file has its permission
  // bits, and its owner and group where the process may set them, from the start. `name`
  // receives its path, for Replace and Delete.
  virtual int CreateTemp(std::string_view beside, std::string& name, std::uint16_t& handle) = 0;
  // Puts the file `from` in the place of the file `to` names (of the file a link there points
  // to) in one step: a reader sees the old file or the new one, never a mix. `to` need not
  // exist; what it names must be a regular file when it does.
  virtual int Replace(std::string_view from, std::string_view to) = 0;
  // 56h: gives the file `from` the new name `to` in one step, never replacing anything there:
  // kFileExists when the name exists, even as one that appears meanwhile.
  virtual int Rename(std::string_view from, std::string_view to) {
    static_cast<void>(from), static_cast<void>(to);
    return doserr::kAccessDenied;
  }
  // The status of an open file.
  virtual int Status(std::uint16_t handle, FileStatus& status) {
    static_cast<void>(handle), static_cast<void>(status);
    return doserr::kInvalidFunction;
  }
  // The host path of the file `path` names, for what must reach it from outside this layer (a
  // signal handler that removes a partial file); kInvalidFunction where files have no host.
  virtual int HostPath(std::string_view path, std::string& host) {
    static_cast<void>(path), static_cast<void>(host);
    return doserr::kInvalidFunction;
  }

  // 4Eh / 4Fh. Normal files always match; the mask adds hidden, system and directories.
  virtual int FindFirst(std::string_view spec, std::uint8_t attrMask, FindState& state, FindEntry& found) = 0;
  virtual int FindNext(FindState& state, FindEntry& found) = 0;
  // What the caller of a search reads of each entry; an implementation may leave the rest out.
  enum class FindNeeds {
    kEverything,
    kNamesAndKinds,  // the name and the directory and hidden bits: no file's details are read
    kDetails,        // all but the name: no DOS name has to be worked out
  };
  // FindFirst for a caller that reads only part of each entry, FindNext's after it too.
  virtual int FindFirstFor(FindNeeds needs, std::string_view spec, std::uint8_t attrMask, FindState& state,
                           FindEntry& found) {
    static_cast<void>(needs);
    return FindFirst(spec, attrMask, state, found);
  }

  virtual int CurrentDrive() = 0;           // 19h: 0 is A
  virtual void SelectDrive(int drive) = 0;  // 0Eh: 0 is A; a drive that does not exist changes nothing
  // 47h: drive 0 is the default drive, 1 is A. The directory without drive and leading backslash.
  virtual int GetCurrentDir(int drive, std::string& dir) = 0;
  virtual int ChangeDir(std::string_view path) = 0;  // 3Bh
  // 36h: total bytes of the drive (0 default, 1 A), capped to 32 bits.
  virtual int DiskSize(int drive, std::uint32_t& bytes) = 0;

  // Not DOS: the bytes of an open file from its start, `length` of them or as many as it has,
  // for reading only. An implementation may map them instead of reading them, as long as
  // changes to the file's last bytes (a repair of its ending) do not reach what was taken.
  // This one reads them through Read; kNotEnoughMemory when they do not fit in memory.
  virtual int ReadWhole(std::uint16_t handle, std::uint64_t length, FileBytes& bytes);

  virtual int Version() { return 5; }  // 30h: major version; 3 and later honour sharing modes

  virtual int ExtendedError() = 0;  // 59h: extended error of the last failed call
  virtual int CriticalError() = 0;  // criterr number noted during the last call, or kNone
  // Not DOS: the host's error number (errno) behind the last call's failure, or behind a
  // write it cut short (a full disk); 0 when there was none, or the failure was the layer's own.
  virtual int HostError() { return 0; }
};

}  // namespace tavix
