#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

// What the last bytes of a file say about its ending.
struct EndingFlags {
  bool endOfFile = false;  // byte 26 at the very end (one, or the first of a run)
  bool crLf = false;       // CR and LF, either order, before the mark or at the end
  bool record = false;     // the mark is a SAUCE record's, which follows it: the text ends before
  bool operator==(const EndingFlags&) const = default;
};

// The last-bytes buffer before anything is read into it; a file shorter than three bytes
// leaves its first bytes so.
inline constexpr std::string_view kUnreadLastBytes = "   ";

// From the buffer of the file's last three bytes; where a run of marks ends the file, of the
// two bytes before the run and its first mark.
EndingFlags EndingFlagsOf(std::string_view lastThree);
// For a file with a SAUCE record, from the last three bytes of its text and the record's mark
// (or, for a record without its mark, of its text alone): whether the mark is there, and
// whether the text ends with the pair.
EndingFlags RecordEndingFlagsOf(std::string_view lastThree, bool marked = true);

std::string EndOfFileLabel(const EndingFlags& flags);  // "Remove EOF" or "Add an EOF"
std::string CrLfLabel(const EndingFlags& flags);       // "Remove CR/LF" or "Insert CR/LF"
inline constexpr std::string_view kExitLabel = "Exit";
std::string YesNo(bool flag);  // "Yes" or " No"

// The values of the file details, each in the width it is shown in.
// Right-aligned in 12; of a longer name the first 11 characters and "»".
std::string FormatName(std::string_view name);
std::string FormatDate(int year, int month, int day);      // MM/DD/YY
std::string FormatTime(int hour, int minute, int second);  // HH:MM:SS
// Right-aligned in 12 with a comma between every three digits; a figure that needs more
// (1,000,000,000 and above) comes out whole and longer.
std::string FormatSize(std::uint64_t size);
std::string FormatAttributes(int attr);  // R H S A, right-aligned in 5

}  // namespace tavix
