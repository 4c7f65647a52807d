#include "export/repairs.h"

namespace tavix {
namespace {

constexpr std::string_view kMark = "\x1A";

// A failing DOS call as FileServices reports it: a critical error shows as 19 + its number.
int CallError(Dos& dos, int result) {
  const int critical = dos.CriticalError();
  return critical != criterr::kNone ? 19 + critical : result;
}

// FileServices' seeks drop their result, and a write after a seek that failed would land at
// the start of the file; every write here goes through this checked seek instead.
int SeekAt(Dos& dos, int handle, int method, std::int32_t offset, std::int32_t& position) {
  std::uint32_t reached = 0;
  const int error = CallError(dos, dos.Seek(static_cast<std::uint16_t>(handle), method, offset, reached));
  if (error == 0) position = static_cast<std::int32_t>(reached);
  return error;
}

struct OpenFile {
  FileServices& files;
  Dos& dos;
  int handle;

  int WriteAt(std::int32_t offset, std::string_view bytes) {
    std::int32_t position = -1;
    if (int error = SeekAt(dos, handle, 0, offset, position)) return error;
    if (position != offset) return doserr::kInvalidFunction;
    int count = 0, status = 0;
    files.WriteText(handle, bytes, count, status);
    return status == -1 ? repairerr::kShortWrite : status;
  }

  int Shorten(std::int32_t length) {
    int error = 0;
    files.SetLength(handle, length, error);
    return error;
  }
};

// Opens the file, checks that its ending is the one the flags describe, runs the change and
// closes the file again.
template <typename Change>
int Repair(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags, Change change) {
  int handle = 0, error = 0;
  files.OpenFile(name, 2, 1, handle, error);
  if (error != 0) return error;
  std::int32_t n = 0;
  std::string last;
  error = ReadEnding(files, dos, handle, n, last);
  if (error == 0 && EndingFlagsOf(last) != flags) error = repairerr::kEndingChanged;
  OpenFile file{files, dos, handle};
  if (error == 0) error = change(file, n, last);
  const int closed = CallError(dos, dos.Close(static_cast<std::uint16_t>(handle)));
  return error != 0 ? error : closed;
}

}  // namespace

int ReadEnding(FileServices& files, Dos& dos, int handle, std::int32_t& length, std::string& lastThree) {
  lastThree = kUnreadLastBytes;
  if (int error = SeekAt(dos, handle, 2, 0, length)) return error;
  if (length < 3) return 0;
  std::int32_t position = -1;
  if (int error = SeekAt(dos, handle, 0, length - 3, position)) return error;
  if (position != length - 3) return doserr::kInvalidFunction;
  int count = 0, status = 0;
  files.ReadText(handle, lastThree, count, status);
  return status == -1 ? repairerr::kEndingChanged : status;
}

int RepairEndOfFile(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags) {
  return Repair(files, dos, name, flags, [&](OpenFile& file, std::int32_t n, const std::string&) {
    // One byte is written or not, a cut is made or not: either way one step, nothing between.
    return flags.endOfFile ? file.Shorten(n - 1) : file.WriteAt(n, kMark);
  });
}

int RepairCrLf(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags) {
  return Repair(files, dos, name, flags, [&](OpenFile& file, std::int32_t n, const std::string& last) {
    if (flags.crLf && !flags.endOfFile) return file.Shorten(n - 2);  // a cut is one step
    if (!flags.crLf && !flags.endOfFile) {
      // A pair only partly appended is cut off again at the old length.
      const int error = file.WriteAt(n, "\r\n");
      if (error != 0) file.Shorten(n);
      return error;
    }
    if (!flags.crLf) {
      // The pair and a new mark go over the old mark in one write, so the file never lacks
      // a mark; a partial write is undone by putting the mark back and cutting at the old length.
      const int error = file.WriteAt(n - 1, "\r\n\x1A");
      if (error != 0 && file.WriteAt(n - 1, kMark) == 0) file.Shorten(n);
      return error;
    }
    // The mark goes over the pair's first byte, then the cut drops the rest; between the two
    // the file reads "x 26 ? 26", so a failed cut puts the first byte back.
    int error = file.WriteAt(n - 3, kMark);
    if (error != 0) return error;
    error = file.Shorten(n - 2);
    if (error != 0) file.WriteAt(n - 3, last.substr(0, 1));
    return error;
  });
}

}  // namespace tavix
