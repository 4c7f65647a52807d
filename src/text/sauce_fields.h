#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/sauce_record.h"

namespace tavix {

// Every field of a record as a checker shows it, and what is wrong with it: read as far as it
// goes, since records in the wild are often broken.
struct SauceFields {
  std::string version;               // "00"
  std::string title, author, group;  // code page 437, without their padding
  std::string date;                  // as it stands: CCYYMMDD, or empty
  std::string type;                  // "Character/ANSi", "BinaryText", "DataType 9/FileType 3"
  int width = 0, lines = 0;          // 0 where the record says none (or its type has none)
  std::vector<std::string> flags;    // by name: "iCE colours", "9-pixel letters", "legacy aspect"
  std::string font;                  // TInfoS
  std::vector<std::string> comments;
  std::uint32_t fileSize = 0;
  SauceNumbers numbers;
  std::vector<std::string> problems;  // "FileSize says 12 bytes; the text has 10"
};

// The fields of `metadata`, a file's bytes from the end of its text (FindSauce's markAt,
// `textEnd`) to its end: the mark where there is one, the comment block and the record.
SauceFields SauceFieldsOf(std::string_view metadata, std::uint64_t textEnd);

// A record mended where that needs no guess: its mark put back, its comment count made its
// block's, FileSize made the text's. The rest stays byte for byte; `done` says what changed
// (empty: nothing needed mending).
struct SauceMend {
  std::string metadata;
  std::vector<std::string> done;
};
SauceMend MendSauce(std::string_view metadata, std::uint64_t textEnd);

// Changes to a record's fields, each where given.
struct SauceEdit {
  std::optional<std::string> title, author, group, date, font;  // code page 437
  std::optional<int> width;
  std::optional<bool> ice;
  std::optional<int> letterSpacing;  // 8, 9, or 0 for unsaid
  std::optional<int> aspect;         // SauceLook::kLegacyAspect, kSquareAspect, or 0
};

// `metadata` (a record, broken or not, or empty for none) with `edit` made: a new record,
// of the type `fresh` says, where there was none. Always whole: mark, comment block and count,
// FileSize the text's. Empty, with `error` said, where a change does not fit the record's
// type or its field.
std::string EditSauce(std::string_view metadata, std::uint64_t textEnd, const SauceFormat& fresh, const SauceEdit& edit,
                      std::string& error);

// "Character/ANSi" and the like, as the SAUCE standard names its types.
std::string SauceTypeName(int dataType, int fileType);

// Whether "CCYYMMDD" is a day of the calendar.
bool IsSauceDate(std::string_view date);

}  // namespace tavix
