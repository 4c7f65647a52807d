#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// A SAUCE record: the last 128 bytes of a file begin "SAUCE00", after a byte 26 and, when the
// record counts comment lines, a "COMNT" block of 64 bytes a line. Mark, block and record are
// the file's metadata; its text ends before the mark.
inline constexpr std::size_t kSauceRecordSize = 128;
inline constexpr std::size_t kSauceCommentHeader = 5, kSauceCommentLine = 64;
// The most the mark, the comment block and the record can take together.
inline constexpr std::size_t kSauceMostBytes = 1 + kSauceCommentHeader + kSauceCommentLine * 255 + kSauceRecordSize;

// Where the metadata of a file `length` bytes long begins, from `tail`, the file's last
// min(length, kSauceMostBytes) bytes (fewer are read as the file's end too). `markAt` is the
// offset of the mark in the file: its text is the bytes before it. A record without its mark
// (`marked` false) is metadata all the same: its text ends where its comment block, or the
// record, begins.
struct SauceSpan {
  bool found = false;
  std::uint64_t markAt = 0;
  bool marked = true;
};
SauceSpan FindSauce(std::span<const std::uint8_t> tail, std::uint64_t length);

// A record at a file's end as it stands, broken or not. Records in the wild lack their mark
// or count their comment lines wrongly; a reader takes them as far as they go.
struct SauceLayout {
  bool found = false;
  bool marked = false;         // a byte 26 before the comment block (or the record)
  std::uint64_t textEnd = 0;   // the mark, else where the block or the record begins
  std::uint64_t recordAt = 0;  // offsets in the file
  int commentLines = 0;        // lines of the "COMNT" block before the record; 0 for none
};
SauceLayout SauceLayoutOf(std::span<const std::uint8_t> tail, std::uint64_t length);

// Byte offsets of the record's fields that outputs change, and of its font name.
namespace sauce_field {
inline constexpr std::size_t kFileSize = 90, kDataType = 94, kFileType = 95, kComments = 104;
inline constexpr std::size_t kFontName = 106, kFontNameSize = 22;
}  // namespace sauce_field

// The fields of a record as text (code page 437, without their padding).
struct SauceText {
  std::string title, author, group;
};
SauceText SauceTextOf(std::span<const std::uint8_t, kSauceRecordSize> record);

// The record's numbers: what the file is and how it is meant to be drawn.
struct SauceNumbers {
  int dataType = 0, fileType = 0;
  int tinfo1 = 0, tinfo2 = 0, tinfo3 = 0, tinfo4 = 0;
  int comments = 0, tflags = 0;
  std::uint32_t fileSize = 0;
};
SauceNumbers SauceNumbersOf(std::span<const std::uint8_t, kSauceRecordSize> record);
// The same from metadata as a file had it (mark, comments, record); zeros for none.
SauceNumbers SauceNumbersOf(std::string_view sauce);

// Whether a record of this DataType and FileType has ANSiFlags and a font name: ASCII, ANSi
// and ANSiMation do, and BinaryText; for the other types TFlags and TInfoS mean nothing.
bool SauceHasLook(int dataType, int fileType);

// What a record asks of a picture, from its ANSiFlags and TInfoS; all unsaid for a type
// without them.
struct SauceLook {
  static constexpr int kLegacyAspect = 1, kSquareAspect = 2;
  bool ice = false;       // bit 0: bit 7 of an attribute is a bright background
  int letterSpacing = 0;  // bits 1-2: 8 or 9 pixels; 0 where unsaid (or 11, which is no value)
  int aspect = 0;         // bits 3-4: kLegacyAspect, kSquareAspect, or 0 where unsaid
  std::string font;       // TInfoS up to its first NUL, without trailing spaces
};
SauceLook SauceLookOf(std::string_view sauce);

// The metadata `sauce` (mark, comment block and record, as a file had them) for an output
// whose text is `textSize` bytes of the given DataType and FileType: the same bytes, but for
// those three fields.
std::string SauceForOutput(std::string_view sauce, std::uint64_t textSize, std::uint8_t dataType,
                           std::uint8_t fileType);

// What an output's record keeps of its input's: the work's names, date and comments, and how
// the art is meant to look (letter spacing and aspect ratio, bits 1-4 of TFlags, and the font
// name of TInfoS), for the types that say so.
struct SauceWork {
  std::string title, author, group;   // code page 437, at most 35, 20 and 20 bytes
  std::string date;                   // CCYYMMDD; empty for none
  std::vector<std::string> comments;  // at most 255 lines of 64 bytes
  std::uint8_t look = 0;              // TFlags bits 1-4
  std::string font;                   // TInfoS, at most 22 bytes
};
// The work of `sauce` (mark, comment block and record, as a file had them); empty for none.
SauceWork SauceWorkOf(std::string_view sauce);

// What an output's record says of its text.
struct SauceFormat {
  std::uint8_t dataType = 1, fileType = 0;
  std::uint16_t tinfo1 = 0, tinfo2 = 0;  // for text and art: its width and rows
  bool ice = false;                      // TFlags bit 0: bit 7 is a bright background
  bool ansiFlags = false;                // the type has TFlags and TInfoS (ASCII, ANSi, BinaryText)
};

// The metadata of an output whose text is `textSize` bytes: the mark, the comment block when
// there are comments, and the record, with `work` kept and `format` stated.
std::string BuildSauce(const SauceWork& work, const SauceFormat& format, std::uint64_t textSize);

}  // namespace tavix
