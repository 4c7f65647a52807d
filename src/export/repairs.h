#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/file_services.h"
#include "dos/dos.h"
#include "export/file_ending.h"

namespace tavix {

// Failures that are not DOS error numbers.
namespace repairerr {
inline constexpr int kEndingChanged = -1;  // the file no longer ends as the flags said
inline constexpr int kShortWrite = -2;     // the disk took only part of the bytes
}  // namespace repairerr

// The length of an open file and its last three bytes (kUnreadLastBytes when it is shorter
// than three). Leaves the file positioned anywhere. 0 or the failing step's error.
int ReadEnding(FileServices& files, Dos& dos, int handle, std::int32_t& length, std::string& lastThree);

// The end-of-file repair (add the mark or remove it) and the CR/LF repair (insert the pair
// before any mark, or remove it), chosen by the flags the panel showed. The file is opened
// for reading and writing, denying others, and its ending is checked against the flags before
// anything is written. Return 0, or the error of the step that failed, in which case the file
// keeps its old ending (or, when only the final close failed, has the new one).
int RepairEndOfFile(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags);
int RepairCrLf(FileServices& files, Dos& dos, std::string_view name, EndingFlags flags);

}  // namespace tavix
