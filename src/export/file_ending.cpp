#include "export/file_ending.h"

#include "dos/dos.h"
#include "text/two_digit.h"

namespace tavix {
namespace {

constexpr char kEof = 26, kCr = 13, kLf = 10;

std::string RightAligned(std::string text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool IsCrLfPair(char a, char b) { return (a == kCr && b == kLf) || (a == kLf && b == kCr); }

}  // namespace

EndingFlags EndingFlagsOf(std::string_view lastThree) {
  EndingFlags flags;
  if (lastThree.size() != 3) return flags;
  flags.endOfFile = lastThree[2] == kEof;
  flags.crLf = flags.endOfFile ? IsCrLfPair(lastThree[0], lastThree[1]) : IsCrLfPair(lastThree[1], lastThree[2]);
  return flags;
}

EndingFlags RecordEndingFlagsOf(std::string_view lastThree, bool marked) {
  EndingFlags flags;
  flags.record = true;
  flags.endOfFile = marked;
  if (lastThree.size() == 3)
    flags.crLf = marked ? lastThree[2] == kEof && IsCrLfPair(lastThree[0], lastThree[1])
                        : IsCrLfPair(lastThree[1], lastThree[2]);
  return flags;
}

std::string EndOfFileLabel(const EndingFlags& flags) { return flags.endOfFile ? "Remove EOF" : "Add an EOF"; }

std::string CrLfLabel(const EndingFlags& flags) { return flags.crLf ? "Remove CR/LF" : "Insert CR/LF"; }

std::string YesNo(bool flag) { return flag ? "Yes" : " No"; }

std::string FormatName(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  name = end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
  // Cut, a name could be another file's; the mark says that it goes on.
  if (name.size() > 12) return std::string(name.substr(0, 11)) + '\xAF';
  return RightAligned(std::string(name), 12);
}

std::string FormatDate(int year, int month, int day) {
  return TwoDigitField(month) + "/" + TwoDigitField(day) + "/" + TwoDigitField(year);
}

std::string FormatTime(int hour, int minute, int second) {
  return TwoDigitField(hour) + ":" + TwoDigitField(minute) + ":" + TwoDigitField(second);
}

std::string FormatSize(std::uint64_t size) {
  const std::string digits = std::to_string(size);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return RightAligned(text, 12);
}

std::string FormatAttributes(int attr) {
  std::string letters;
  if (attr & dosattr::kReadOnly) letters += 'R';
  if (attr & dosattr::kHidden) letters += 'H';
  if (attr & dosattr::kSystem) letters += 'S';
  if (attr & dosattr::kArchive) letters += 'A';
  return RightAligned(letters, 5);
}

}  // namespace tavix
