#include "text/sauce_fields.h"

#include <array>

#include "text/cp437.h"

namespace tavix {
namespace {

// A field padded with spaces or NULs (a NUL ends it: what follows is garbage).
std::string Field(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::size_t end = bytes.find_last_not_of(' ');
  return std::string(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// A field of code page 437 as words can quote it.
std::string Quoted(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return out;
}

std::string Hex(int byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[(byte >> 4) & 15], kDigits[byte & 15]} + "h";
}

// A record's comment block (its header and lines, or nothing) and the record itself, as they
// stand in a file's metadata.
struct Parts {
  std::string block, record;
  int lines = 0;
  bool marked = false;
};

Parts PartsOf(std::string_view metadata, std::uint64_t textEnd) {
  const SauceLayout layout = SauceLayoutOf({reinterpret_cast<const std::uint8_t*>(metadata.data()), metadata.size()},
                                           textEnd + metadata.size());
  if (!layout.found) return {"", std::string(metadata.substr(metadata.size() - kSauceRecordSize)), 0, false};
  const auto recordAt = static_cast<std::size_t>(layout.recordAt - textEnd);
  const std::size_t blockSize =
      layout.commentLines > 0 ? kSauceCommentHeader + kSauceCommentLine * static_cast<std::size_t>(layout.commentLines)
                              : 0;
  return {std::string(metadata.substr(recordAt - blockSize, blockSize)), std::string(metadata.substr(recordAt)),
          layout.commentLines, layout.marked};
}

void PutNumber(std::string& record, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void PutText(std::string& record, std::size_t at, std::size_t size, std::string_view text, char pad) {
  for (std::size_t i = 0; i < size; ++i) record[at + i] = i < text.size() ? text[i] : pad;
}

// The mark, the block and the record: a whole record, counting its block, FileSize the text's.
std::string Whole(Parts& p, std::uint64_t textEnd) {
  p.record[sauce_field::kComments] = static_cast<char>(p.lines);
  PutNumber(p.record, sauce_field::kFileSize, std::min<std::uint64_t>(textEnd, UINT32_MAX), 4);
  return "\x1a" + p.block + p.record;
}

}  // namespace

SauceMend MendSauce(std::string_view metadata, std::uint64_t textEnd) {
  if (metadata.size() < kSauceRecordSize) return {std::string(metadata), {}};
  Parts p = PartsOf(metadata, textEnd);
  const SauceNumbers n = SauceNumbersOf(p.record);
  SauceMend mend;
  if (!p.marked) mend.done.emplace_back("put the 1Ah before it");
  if (n.comments != p.lines)
    mend.done.push_back("comment count " + std::to_string(n.comments) + " to " + std::to_string(p.lines));
  if (n.fileSize != std::min<std::uint64_t>(textEnd, UINT32_MAX))
    mend.done.push_back("FileSize " + std::to_string(n.fileSize) + " to " + std::to_string(textEnd));
  mend.metadata = Whole(p, textEnd);
  return mend;
}

std::string EditSauce(std::string_view metadata, std::uint64_t textEnd, const SauceFormat& fresh, const SauceEdit& edit,
                      std::string& error) {
  Parts p;
  if (metadata.size() < kSauceRecordSize) {
    p.record = BuildSauce({}, fresh, textEnd).substr(1);
    p.marked = true;
  } else {
    p = PartsOf(metadata, textEnd);
  }
  std::string& r = p.record;
  const SauceNumbers n = SauceNumbersOf(r);
  const std::string type = SauceTypeName(n.dataType, n.fileType);
  const auto fail = [&](const std::string& words) {
    error = words;
    return std::string();
  };
  const struct {
    const std::optional<std::string>& value;
    const char* name;
    std::size_t at, size;
  } texts[] = {{edit.title, "title", 7, 35}, {edit.author, "author", 42, 20}, {edit.group, "group", 62, 20}};
  for (const auto& t : texts) {
    if (!t.value) continue;
    if (t.value->size() > t.size)
      return fail(std::string(t.name) + " is at most " + std::to_string(t.size) + " characters");
    PutText(r, t.at, t.size, *t.value, ' ');
  }
  if (edit.date) {
    if (!edit.date->empty() && !IsSauceDate(*edit.date))
      return fail("date \"" + *edit.date + "\" is not a date (CCYYMMDD)");
    PutText(r, 82, 8, *edit.date, ' ');
  }
  if (edit.width) {
    const int w = *edit.width;
    if (n.dataType == 1) {
      if (w < 1 || w > 1024) return fail("width is 1 to 1024 columns");
      PutNumber(r, 96, static_cast<std::uint64_t>(w), 2);
    } else if (n.dataType == 5) {
      if (w < 2 || w > 510 || w % 2 != 0) return fail("width of BinaryText is even, 2 to 510 columns");
      r[sauce_field::kFileType] = static_cast<char>(w / 2);
    } else {
      return fail("width: a record of " + type + " has none" + (n.dataType == 6 ? " (an XBin file says its own)" : ""));
    }
  }
  const bool look = SauceHasLook(n.dataType, n.fileType);
  int flags = n.tflags;
  const auto flag = [&](const char* name, int shift, int mask, int value) {
    if (!look) {
      error = std::string(name) + ": a record of " + type + " has no flags";
      return false;
    }
    flags = (flags & ~(mask << shift)) | value << shift;
    return true;
  };
  if (edit.ice && !flag("ice", 0, 1, *edit.ice ? 1 : 0)) return "";
  if (edit.letterSpacing && !flag("letter-spacing", 1, 3,
                                  *edit.letterSpacing == 8   ? 1
                                  : *edit.letterSpacing == 9 ? 2
                                                             : 0))
    return "";
  if (edit.aspect && !flag("aspect", 3, 3, *edit.aspect)) return "";
  r[105] = static_cast<char>(flags);
  if (edit.font) {
    if (!look) return fail("font: a record of " + type + " has none");
    if (edit.font->size() > sauce_field::kFontNameSize) return fail("font is at most 22 characters");
    PutText(r, sauce_field::kFontName, sauce_field::kFontNameSize, *edit.font, '\0');
  }
  return Whole(p, textEnd);
}

std::string SauceTypeName(int dataType, int fileType) {
  static constexpr std::array<const char*, 9> kCharacter = {"ASCII",  "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                                            "Avatar", "HTML", "Source",     "TundraDraw"};
  static constexpr std::array<const char*, 14> kBitmap = {"GIF", "PCX", "LBM/IFF", "TGA", "FLI", "FLC", "BMP",
                                                          "GL",  "DL",  "WPG",     "PNG", "JPG", "MPG", "AVI"};
  static constexpr std::array<const char*, 4> kVector = {"DXF", "DWG", "WPG", "3DS"};
  static constexpr std::array<const char*, 25> kAudio = {
      "MOD",  "669", "STM", "S3M",  "MTM",   "FAR",   "ULT",    "AMF",    "DMF",     "OKT", "ROL", "CMF", "MID",
      "SADT", "VOC", "WAV", "SMP8", "SMP8S", "SMP16", "SMP16S", "PATCH8", "PATCH16", "XM",  "HSC", "IT"};
  static constexpr std::array<const char*, 10> kArchive = {"ZIP", "ARJ", "LZH", "ARC", "TAR",
                                                           "ZOO", "RAR", "UC2", "PAK", "SQZ"};
  const auto named = [&](const char* kind, auto& names) {
    const auto i = static_cast<std::size_t>(fileType);
    return std::string(kind) + "/" + (i < names.size() ? names[i] : "FileType " + std::to_string(fileType));
  };
  switch (dataType) {
    case 0: return "None";
    case 1: return named("Character", kCharacter);
    case 2: return named("Bitmap", kBitmap);
    case 3: return named("Vector", kVector);
    case 4: return named("Audio", kAudio);
    case 5: return "BinaryText";
    case 6: return "XBin";
    case 7: return named("Archive", kArchive);
    case 8: return "Executable";
    default: return "DataType " + std::to_string(dataType) + "/FileType " + std::to_string(fileType);
  }
}

bool IsSauceDate(std::string_view date) {
  if (date.size() != 8) return false;
  for (char c : date)
    if (c < '0' || c > '9') return false;
  const auto number = [&](std::size_t at, std::size_t n) { return std::stoi(std::string(date.substr(at, n))); };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[static_cast<std::size_t>(month - 1)] && !(month == 2 && day == 29 && !leap);
}

SauceFields SauceFieldsOf(std::string_view metadata, std::uint64_t textEnd) {
  SauceFields f;
  if (metadata.size() < kSauceRecordSize) return f;
  const std::uint64_t length = textEnd + metadata.size();
  const SauceLayout layout =
      SauceLayoutOf({reinterpret_cast<const std::uint8_t*>(metadata.data()), metadata.size()}, length);
  if (!layout.found) return f;
  const std::string_view r = metadata.substr(metadata.size() - kSauceRecordSize);
  const SauceNumbers n = SauceNumbersOf(metadata);
  f.numbers = n;
  f.version = std::string(r.substr(5, 2));
  f.title = Field(r.substr(7, 35));
  f.author = Field(r.substr(42, 20));
  f.group = Field(r.substr(62, 20));
  f.date = Field(r.substr(82, 8));
  f.fileSize = n.fileSize;
  f.type = SauceTypeName(n.dataType, n.fileType);
  if (n.dataType == 1 || n.dataType == 6) {
    f.width = n.dataType == 1 && n.tinfo1 == 0 ? 80 : n.tinfo1;
    f.lines = n.tinfo2;
  } else if (n.dataType == 5) {
    f.width = n.fileType * 2;
  }
  const bool look = SauceHasLook(n.dataType, n.fileType);
  const int spacing = (n.tflags >> 1) & 3, aspect = (n.tflags >> 3) & 3;
  if (look) {
    if (n.tflags & 1) f.flags.emplace_back("iCE colours");
    if (spacing == 1 || spacing == 2) f.flags.emplace_back(spacing == 1 ? "8-pixel letters" : "9-pixel letters");
    if (aspect == 1 || aspect == 2) f.flags.emplace_back(aspect == 1 ? "legacy aspect" : "square pixels");
  }
  f.font = Field(r.substr(sauce_field::kFontName, sauce_field::kFontNameSize));
  const std::uint64_t blockAt =
      layout.recordAt - kSauceCommentHeader - kSauceCommentLine * static_cast<std::uint64_t>(layout.commentLines);
  for (int i = 0; i < layout.commentLines; ++i)
    f.comments.push_back(Field(metadata.substr(static_cast<std::size_t>(blockAt - textEnd) + kSauceCommentHeader +
                                                   kSauceCommentLine * static_cast<std::size_t>(i),
                                               kSauceCommentLine)));

  // What is wrong, in the order of the bytes.
  std::vector<std::string>& p = f.problems;
  if (!layout.marked) p.emplace_back("no 1Ah before it");
  if (n.comments != layout.commentLines) {
    p.push_back(layout.commentLines == 0
                    ? "says " + std::to_string(n.comments) + " comment lines, but no COMNT block stands before it"
                    : "says " + std::to_string(n.comments) + " comment lines; its COMNT block holds " +
                          std::to_string(layout.commentLines));
  }
  if (f.version != "00") p.push_back("version " + Quoted(f.version) + ", where 00 is the only one");
  if (!f.date.empty() && !IsSauceDate(f.date)) p.push_back("the date \"" + Quoted(f.date) + "\" is not a date");
  if (n.fileSize != textEnd)
    p.push_back("FileSize says " + std::to_string(n.fileSize) + " bytes; the text has " + std::to_string(textEnd));
  if (!look && n.tflags != 0) p.push_back("TFlags " + Hex(n.tflags) + ", where " + f.type + " has none");
  if (!look && !f.font.empty()) p.push_back("a font name, where " + f.type + " has none");
  if (look && spacing == 3) p.emplace_back("letter spacing 11, which is no value");
  if (look && aspect == 3) p.emplace_back("aspect ratio 11, which is no value");
  if (look && (n.tflags & 0xE0) != 0) p.push_back("TFlags " + Hex(n.tflags) + ": bits 5-7 are reserved");
  return f;
}

}  // namespace tavix
