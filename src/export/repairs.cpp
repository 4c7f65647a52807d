#include "export/repairs.h"

#include <algorithm>
#include <vector>

#include "process/partial_file.h"
#include "text/sauce_record.h"

namespace tavix {
namespace {

constexpr char kEof = 26;
constexpr std::string_view kMark = "\x1A";
constexpr std::uint32_t kCopyBlock = 64 * 1024;
constexpr std::int64_t kBackBlock = 4096;  // even, so that pairs read back block by block never split

// A failing DOS call as FileServices reports it: a critical error shows as 19 + its number.
int CallError(Dos& dos, int result) {
  const int critical = dos.CriticalError();
  return critical != criterr::kNone ? 19 + critical : result;
}

// FileServices' seeks drop their result, and a write after a seek that failed would land at
// the start of the file; every write here goes through this checked seek instead.
int SeekAt(Dos& dos, int handle, int method, std::int64_t offset, std::int64_t& position) {
  std::uint64_t reached = 0;
  const int error = CallError(dos, dos.Seek(static_cast<std::uint16_t>(handle), method, offset, reached));
  if (error == 0) position = static_cast<std::int64_t>(reached);
  return error;
}

int SeekExactly(Dos& dos, int handle, std::int64_t offset) {
  std::int64_t position = -1;
  if (int error = SeekAt(dos, handle, 0, offset, position)) return error;
  return position == offset ? 0 : doserr::kInvalidFunction;
}

int WriteAll(Dos& dos, int handle, std::string_view bytes) {
  if (bytes.empty()) return 0;  // a write of nothing would cut the file
  std::uint32_t written = 0;
  const int error = CallError(dos, dos.Write(static_cast<std::uint16_t>(handle), bytes.data(),
                                             static_cast<std::uint32_t>(bytes.size()), written));
  if (error != 0) return error;
  return written == bytes.size() ? 0 : repairerr::kShortWrite;
}

// Exactly `count` bytes from where the file stands, in as many reads as it takes.
int ReadExactly(Dos& dos, int handle, char* bytes, std::uint32_t count) {
  for (std::uint32_t have = 0; have < count;) {
    std::uint32_t got = 0;
    if (int error = CallError(dos, dos.Read(static_cast<std::uint16_t>(handle), bytes + have, count - have, got)))
      return error;
    if (got == 0) return repairerr::kChanged;  // it got shorter meanwhile
    have += got;
  }
  return 0;
}

// Bytes [from, to) of an open file.
int ReadRange(Dos& dos, int handle, std::int64_t from, std::int64_t to, std::string& bytes) {
  bytes.resize(static_cast<std::size_t>(to - from));
  if (bytes.empty()) return 0;
  if (int error = SeekExactly(dos, handle, from)) return error;
  return ReadExactly(dos, handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

bool IsMark(std::string_view byte) { return byte[0] == kEof; }
bool IsPair(std::string_view two) { return (two[0] == '\r' && two[1] == '\n') || (two[0] == '\n' && two[1] == '\r'); }

// How many of the bytes before `end` belong to the run that ends there: units of `unit`
// bytes, counted back from `end` while `in` holds for them.
int RunBefore(Dos& dos, int handle, std::int64_t end, std::size_t unit, bool (*in)(std::string_view),
              std::int64_t& run) {
  run = 0;
  std::string block;
  for (std::int64_t at = end; at > 0;) {
    const std::int64_t from = std::max<std::int64_t>(0, at - kBackBlock);
    if (int error = ReadRange(dos, handle, from, at, block)) return error;
    std::size_t i = block.size();
    while (i >= unit && in(std::string_view(block).substr(i - unit, unit))) i -= unit;
    run += static_cast<std::int64_t>(block.size() - i);
    if (i > 0) break;
    at = from;
  }
  return 0;
}

// Bytes [begin, end) of one open file to the end of another, through `block`.
int CopyRange(Dos& dos, int from, int to, std::int64_t begin, std::int64_t end, std::vector<char>& block) {
  if (int error = SeekExactly(dos, from, begin)) return error;
  for (std::int64_t at = begin; at < end;) {
    const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(kCopyBlock, end - at));
    if (int error = ReadExactly(dos, from, block.data(), want)) return error;
    if (int error = WriteAll(dos, to, std::string_view(block.data(), want))) return error;
    at += want;
  }
  return 0;
}

struct OpenFile {
  FileServices& files;
  Dos& dos;
  int handle;
  FileStatus opened;  // as it stood when the repair opened it

  // 0 when the file is `length` bytes long and no other program changed it since it was
  // opened, else kChanged: what it wrote must not be lost.
  int Unchanged(std::int64_t length) {
    FileStatus now;
    if (int error = CallError(dos, dos.Status(static_cast<std::uint16_t>(handle), now))) return error;
    const bool same = now.size == static_cast<std::uint64_t>(length) && now.changedSeconds == opened.changedSeconds &&
                      now.changedNanoseconds == opened.changedNanoseconds;
    return same ? 0 : repairerr::kChanged;
  }

  int WriteAt(std::int64_t offset, std::string_view bytes) {
    if (int error = SeekExactly(dos, handle, offset)) return error;
    int count = 0, status = 0;
    files.WriteText(handle, bytes, count, status);
    return status == -1 ? repairerr::kShortWrite : status;
  }

  int Shorten(std::int64_t length) {
    int error = 0;
    files.SetLength(handle, length, error);
    return error;
  }
};

// The new file of a rewrite: removed again unless it took the old one's place, and by a
// signal that ends the program meanwhile.
class Temporary {
 public:
  explicit Temporary(Dos& dos) : dos_(dos) {}
  ~Temporary() {
    try {
      if (open_) dos_.Close(handle_);
      if (!name_.empty() && !placed_) dos_.Delete(name_);
    } catch (...) {  // out of memory while unwinding: the signal cleanup is all that is left
    }
    PartialFile::Disarm();
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int Create(std::string_view beside) {
    std::string name;
    if (int error = CallError(dos_, dos_.CreateTemp(beside, name, handle_))) return error;
    name_ = std::move(name);
    open_ = true;
    if (std::string host; dos_.HostPath(name_, host) == doserr::kOk) PartialFile::Arm(host);
    return 0;
  }
  int Handle() const { return handle_; }
  int Close(FileServices& files) {
    open_ = false;
    int closed = 0;
    files.CloseFile(handle_, closed);
    return closed;
  }
  int TakePlaceOf(std::string_view name) {
    const int error = CallError(dos_, dos_.Replace(name_, name));
    placed_ = error == 0;
    return error;
  }

 private:
  Dos& dos_;
  std::string name_;
  std::uint16_t handle_ = 0;
  bool open_ = false, placed_ = false;
};

bool SameEnding(const FileEnding& a, const FileEnding& b) {
  return a.length == b.length && a.textEnd == b.textEnd && a.lastThree == b.lastThree &&
         a.sauce.found == b.sauce.found && a.sauce.markAt == b.sauce.markAt && a.sauce.marked == b.sauce.marked;
}

// The new file closed and put in the old one's place, once nothing failed before (`error`)
// and no other program changed the old one meanwhile: what it wrote would go with it, so then
// it stays.
int PutInPlace(Temporary& temp, OpenFile& old, std::string_view name, const FileEnding& e, int error, bool put = true) {
  const int closed = temp.Close(old.files);
  if (error == 0) error = closed;
  FileEnding now;
  if (error == 0) error = ReadEnding(old.files, old.dos, old.handle, now);
  if (error == 0 && !SameEnding(now, e)) error = repairerr::kChanged;
  if (error == 0) error = old.Unchanged(e.length);
  if (error == 0 && put) error = temp.TakePlaceOf(name);
  return error;
}

// Text, pair and record of a file with a SAUCE record, written to a new file that then takes
// the old one's place: the record moves with the text's end, and a failure at any step leaves
// the old file whole. `pairs` bytes of pairs before the mark are left out, or `inserted` goes
// in at the text's end (a pair, or the mark a record lacked).
int RewriteAroundRecord(OpenFile& old, std::string_view name, const FileEnding& e, std::string_view inserted,
                        std::int64_t pairs) {
  Dos& dos = old.dos;
  std::vector<char> block(kCopyBlock);
  Temporary temp(dos);
  if (int error = temp.Create(name)) return error;
  int error = CopyRange(dos, old.handle, temp.Handle(), 0, e.textEnd - pairs, block);
  if (error == 0 && !inserted.empty()) error = WriteAll(dos, temp.Handle(), inserted);
  if (error == 0) error = CopyRange(dos, old.handle, temp.Handle(), e.textEnd, e.length, block);
  return PutInPlace(temp, old, name, e, error);
}

// Opens the file for a repair, reads its ending, runs the change on both and closes the file
// again: the change's error, or the close's.
template <typename Change>
int WithEnding(FileServices& files, Dos& dos, std::string_view name, Change change) {
  int handle = 0, error = 0;
  files.OpenFile(name, 2, 1, handle, error);
  if (error != 0) return error;
  OpenFile file{files, dos, handle, {}};
  error = CallError(dos, dos.Status(static_cast<std::uint16_t>(handle), file.opened));
  FileEnding ending;
  if (error == 0) error = ReadEnding(files, dos, handle, ending);
  if (error == 0) error = change(file, ending);
  int closed = 0;
  files.CloseFile(handle, closed);
  return error != 0 ? error : closed;
}

// WithEnding, once the ending is seen to be the one the flags describe.
template <typename Change>
int Repair(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags, Change change) {
  return WithEnding(files, dos, name, [&](OpenFile& file, const FileEnding& ending) {
    return ending.flags != flags ? repairerr::kEndingChanged : change(file, ending);
  });
}

// Bytes [begin, end) of one open file to the end of another, each LF without a CR before it
// written as CR LF.
int CopyWithCrLf(Dos& dos, int from, int to, std::int64_t begin, std::int64_t end, std::uint64_t& changed) {
  if (int error = SeekExactly(dos, from, begin)) return error;
  std::vector<char> block(kCopyBlock), out(2 * kCopyBlock);
  bool afterCr = false;
  for (std::int64_t at = begin; at < end;) {
    const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(kCopyBlock, end - at));
    std::uint32_t got = 0;
    if (int error = CallError(dos, dos.Read(static_cast<std::uint16_t>(from), block.data(), want, got))) return error;
    if (got != want) return repairerr::kChanged;  // it got shorter meanwhile
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (c == '\n' && !afterCr) out[n++] = '\r', ++changed;
      out[n++] = c;
      afterCr = c == '\r';
    }
    if (int error = WriteAll(dos, to, std::string_view(out.data(), n))) return error;
    at += got;
  }
  return 0;
}

}  // namespace

int RepairLoneLfs(FileServices& files, Dos& dos, std::string_view name, std::uint64_t& changed) {
  changed = 0;
  return WithEnding(files, dos, name, [&](OpenFile& file, const FileEnding& e) {
    std::string after;  // the marks, comments and record after the text, kept as they are
    int error = ReadRange(dos, file.handle, e.textEnd, e.length, after);
    if (error != 0) return error;
    Temporary temp(dos);
    error = temp.Create(name);
    if (error == 0) error = CopyWithCrLf(dos, file.handle, temp.Handle(), 0, e.textEnd, changed);
    // FileSize follows the text where it said the text's size; a wrong one is left for the
    // user to see.
    const SauceNumbers said = SauceNumbersOf(after);
    if (error == 0 && e.sauce.found && said.fileSize == static_cast<std::uint64_t>(e.textEnd))
      after = SauceForOutput(after, static_cast<std::uint64_t>(e.textEnd) + changed,
                             static_cast<std::uint8_t>(said.dataType), static_cast<std::uint8_t>(said.fileType));
    if (error == 0) error = WriteAll(dos, temp.Handle(), after);
    return PutInPlace(temp, file, name, e, error, changed > 0);
  });
}

int RepairMetadata(FileServices& files, Dos& dos, std::string_view name, const FileEnding& seen,
                   std::string_view metadata) {
  return WithEnding(files, dos, name, [&](OpenFile& file, const FileEnding& e) {
    if (!SameEnding(e, seen)) return repairerr::kEndingChanged;
    Temporary temp(dos);
    std::vector<char> block(kCopyBlock);
    int error = temp.Create(name);
    if (error == 0) error = CopyRange(dos, file.handle, temp.Handle(), 0, e.textEnd, block);
    if (error == 0) error = WriteAll(dos, temp.Handle(), metadata);
    return PutInPlace(temp, file, name, e, error);
  });
}

int ReadEnding(FileServices&, Dos& dos, int handle, FileEnding& ending) {
  ending = FileEnding{};
  if (int error = SeekAt(dos, handle, 2, 0, ending.length)) return error;
  if (int error = CallError(dos, ReadSauce(dos, handle, ending.length, ending.sauce))) return error;
  std::int64_t marks = 1;  // the record's mark, or the run that ends the file
  if (ending.sauce.found) {
    ending.textEnd = ending.sauce.markAt;
    marks = ending.sauce.marked ? 1 : 0;
  } else {
    if (int error = RunBefore(dos, handle, ending.length, 1, IsMark, marks)) return error;
    ending.textEnd = ending.length - marks;
  }
  // Two bytes of text and the mark, or the last three bytes.
  std::string last;
  if (int error =
          ReadRange(dos, handle, std::max<std::int64_t>(0, ending.textEnd - (marks > 0 ? 2 : 3)), ending.textEnd, last))
    return error;
  if (marks > 0) last += kMark;
  ending.lastThree.replace(3 - last.size(), last.size(), last);
  ending.flags =
      ending.sauce.found ? RecordEndingFlagsOf(ending.lastThree, ending.sauce.marked) : EndingFlagsOf(ending.lastThree);
  return 0;
}

int RepairEndOfFile(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags) {
  if (flags.record && flags.endOfFile) return repairerr::kRecordMark;
  return Repair(files, dos, name, flags, [&](OpenFile& file, const FileEnding& e) {
    if (flags.record) return RewriteAroundRecord(file, name, e, "\x1a", 0);  // the mark it lacked
    if (int error = file.Unchanged(e.length)) return error;
    // A byte is written or not, a cut is made or not: either way one step, nothing between.
    return flags.endOfFile ? file.Shorten(e.textEnd) : file.WriteAt(e.length, kMark);
  });
}

int RepairCrLf(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags) {
  return Repair(files, dos, name, flags, [&](OpenFile& file, const FileEnding& e) {
    const std::int64_t n = e.length, t = e.textEnd;
    // A removal takes the whole run of pairs, so that the text no longer ends with one.
    std::int64_t pairs = 0;
    std::string pairBytes;
    if (flags.crLf) {
      if (int error = RunBefore(dos, file.handle, t, 2, IsPair, pairs)) return error;
      if (int error = ReadRange(dos, file.handle, t - pairs, t, pairBytes)) return error;
    }
    if (flags.record) return RewriteAroundRecord(file, name, e, flags.crLf ? "" : "\r\n", pairs);
    if (flags.crLf) {
      // The text left may end with marks that have CR/LF before them ("x CR LF 26 CR LF"):
      // the file would still be judged to end with CR/LF.
      std::int64_t bared = 0, before = 0;
      if (int error = RunBefore(dos, file.handle, t - pairs, 1, IsMark, bared)) return error;
      if (bared > 0)
        if (int error = RunBefore(dos, file.handle, t - pairs - bared, 2, IsPair, before)) return error;
      if (before > 0) return repairerr::kUnsettled;
    }
    if (int error = file.Unchanged(n)) return error;
    if (flags.crLf && !flags.endOfFile) return file.Shorten(n - pairs);  // a cut is one step
    if (!flags.crLf && !flags.endOfFile) {
      // A pair only partly appended is cut off again at the old length.
      const int error = file.WriteAt(n, "\r\n");
      if (error != 0) file.Shorten(n);
      return error;
    }
    if (!flags.crLf) {
      // Two more marks, then the pair over the first two: the file ends with its marks all
      // along. A failure puts the marks back and cuts at the old length.
      int error = file.WriteAt(n, "\x1A\x1A");
      if (error == 0 && (error = file.WriteAt(t, "\r\n")) != 0) file.WriteAt(t, "\x1A\x1A");
      if (error != 0) file.Shorten(n);
      return error;
    }
    // Marks over the pairs, then a cut of as many at the end: in between the file ends with a
    // longer run of marks, which already reads as the new ending. A failure puts the pairs back.
    int error = file.WriteAt(t - pairs, std::string(static_cast<std::size_t>(pairs), kEof));
    if (error == 0) error = file.Shorten(n - pairs);
    if (error != 0) file.WriteAt(t - pairs, pairBytes);
    return error;
  });
}

}  // namespace tavix
