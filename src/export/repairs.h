#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/file_services.h"
#include "dos/dos.h"
#include "export/file_ending.h"
#include "export/sauce.h"

namespace tavix {

// Failures that are not DOS error numbers.
namespace repairerr {
inline constexpr int kEndingChanged = -1;  // the file no longer ends as the flags said
inline constexpr int kShortWrite = -2;     // the disk took only part of the bytes
inline constexpr int kRecordMark = -3;     // the mark belongs to a SAUCE record: it stays
inline constexpr int kChanged = -4;        // another program changed the file meanwhile: it is kept
inline constexpr int kUnsettled = -5;      // the result would still end with CR/LF: the file is kept
}  // namespace repairerr

// How an open file ends. With a SAUCE record the text ends before the record's mark, and it
// is that text's ending which counts; without one, a run of marks may end the file, and the
// text ends before its first.
struct FileEnding {
  std::int64_t length = 0;   // the whole file
  std::int64_t textEnd = 0;  // the record's mark, the first mark of the run, or the length
  // The last two bytes of the text and the mark after it, or, without a mark, the file's last
  // three bytes; spaces (kUnreadLastBytes) stand in front where the file has fewer.
  std::string lastThree = std::string(kUnreadLastBytes);
  EndingFlags flags;
  SauceRecord sauce;
};

// How an open file ends. Leaves the file positioned anywhere. 0 or the failing step's error.
int ReadEnding(FileServices& files, Dos& dos, int handle, FileEnding& ending);

// The end-of-file repair (add the mark, or remove the run of marks) and the CR/LF repair
// (insert the pair before any mark, or remove the run of pairs that ends the text), chosen by
// the flags the panel showed; either way the file is then judged repaired. The file is opened
// for reading and writing, denying others, and its ending is checked against the flags
// before anything is written; a file another program changed since it was opened is kept
// (kChanged). A record's mark is never removed (kRecordMark), nor a CR/LF whose removal would
// bare an earlier mark with CR/LF before it (kUnsettled). A file with a record is written
// anew beside the old one, which it replaces only once complete; the others change in place
// at their end, in steps each of which leaves a valid ending. Return 0, or the error of the
// step that failed, in which case the file keeps its old ending (or, when only the final
// close failed, has the new one).
int RepairEndOfFile(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags);
int RepairCrLf(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags);

// Turns every LF of the text that no CR stands before into CR LF, writing the file anew beside
// the old one, which it replaces only once complete; a SAUCE record after the text is kept
// (its FileSize follows the text when it was right). `changed` counts the LFs. 0, or the
// error of the step that failed, in which case the old file is left as it was.
int RepairLoneLfs(FileServices& files, Dos& dos, std::string_view name, std::uint64_t& changed);

// Keeps the file's text and puts `metadata` after it in place of what followed it (a SAUCE
// record's mark, comments and record, or the marks that ended it), writing the file anew
// beside the old one, which it replaces only once complete. The file must still end as `seen`
// says (kEndingChanged otherwise). 0, or the error of the step that failed, in which case the
// old file is left as it was.
int RepairMetadata(FileServices& files, Dos& dos, std::string_view name, const FileEnding& seen,
                   std::string_view metadata);

}  // namespace tavix
