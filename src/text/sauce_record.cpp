#include "text/sauce_record.h"

#include <algorithm>

namespace tavix {
namespace {

constexpr std::uint8_t kMark = 26;

std::string_view Chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A field padded with spaces or NULs.
std::string Field(std::string_view bytes) {
  const std::size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  return std::string(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

SauceLayout SauceLayoutOf(std::span<const std::uint8_t> tail, std::uint64_t length) {
  // Offsets below are into the file; `base` is where the tail starts in it.
  // A record of a file of no text but its mark and record is the least; the tail may hold just
  // the record, when that is all of the metadata.
  if (tail.size() > length || length < kSauceRecordSize + 1 || tail.size() < kSauceRecordSize) return {};
  const std::uint64_t base = length - tail.size();
  const auto at = [&](std::uint64_t offset) { return tail[static_cast<std::size_t>(offset - base)]; };
  const auto has = [&](std::uint64_t offset, std::string_view text) {
    return offset >= base && offset + text.size() <= length &&
           Chars(tail.subspan(static_cast<std::size_t>(offset - base), text.size())) == text;
  };
  const std::uint64_t record = length - kSauceRecordSize;
  const auto digit = [&](std::uint64_t offset) { return at(offset) >= '0' && at(offset) <= '9'; };
  if (!has(record, "SAUCE") || !digit(record + 5) || !digit(record + 6)) return {};
  SauceLayout layout;
  layout.found = true;
  layout.recordAt = record;
  const auto blockAt = [&](std::uint64_t lines) { return record - kSauceCommentHeader - kSauceCommentLine * lines; };
  const auto fits = [&](std::uint64_t lines) { return record >= kSauceCommentHeader + kSauceCommentLine * lines; };
  const auto markedAt = [&](std::uint64_t offset) { return offset > base && at(offset - 1) == kMark; };
  const auto take = [&](std::uint64_t begin, int lines) {
    layout.marked = markedAt(begin);
    layout.textEnd = layout.marked ? begin - 1 : begin;
    layout.commentLines = lines;
    return layout;
  };
  // The count's own block after its mark, or the mark right before the record; then the
  // broken forms: the count's block without a mark, a block of another count, no block.
  const int count = at(record + sauce_field::kComments);
  const bool countsBlock = count > 0 && fits(static_cast<std::uint64_t>(count)) && has(blockAt(count), "COMNT");
  if (countsBlock && markedAt(blockAt(count))) return take(blockAt(count), count);
  if (markedAt(record)) return take(record, 0);
  if (countsBlock) return take(blockAt(count), count);
  for (int lines = 1; lines <= 255 && fits(static_cast<std::uint64_t>(lines)); ++lines)
    if (has(blockAt(lines), "COMNT")) return take(blockAt(lines), lines);
  return take(record, 0);
}

SauceSpan FindSauce(std::span<const std::uint8_t> tail, std::uint64_t length) {
  const SauceLayout layout = SauceLayoutOf(tail, length);
  return {layout.found, layout.textEnd, layout.marked};
}

SauceText SauceTextOf(std::span<const std::uint8_t, kSauceRecordSize> record) {
  const std::string_view r = Chars(record);
  return {Field(r.substr(7, 35)), Field(r.substr(42, 20)), Field(r.substr(62, 20))};
}

SauceNumbers SauceNumbersOf(std::span<const std::uint8_t, kSauceRecordSize> r) {
  const auto word = [&](std::size_t at) { return r[at] | r[at + 1] << 8; };
  SauceNumbers n;
  n.fileSize = static_cast<std::uint32_t>(r[90]) | static_cast<std::uint32_t>(r[91]) << 8 |
               static_cast<std::uint32_t>(r[92]) << 16 | static_cast<std::uint32_t>(r[93]) << 24;
  n.dataType = r[94];
  n.fileType = r[95];
  n.tinfo1 = word(96), n.tinfo2 = word(98), n.tinfo3 = word(100), n.tinfo4 = word(102);
  n.comments = r[104];
  n.tflags = r[105];
  return n;
}

SauceNumbers SauceNumbersOf(std::string_view sauce) {
  if (sauce.size() < kSauceRecordSize) return {};
  const auto* record = reinterpret_cast<const std::uint8_t*>(sauce.data() + sauce.size() - kSauceRecordSize);
  return SauceNumbersOf(std::span<const std::uint8_t, kSauceRecordSize>(record, kSauceRecordSize));
}

SauceWork SauceWorkOf(std::string_view sauce) {
  SauceWork work;
  if (sauce.size() < kSauceRecordSize || sauce.substr(sauce.size() - kSauceRecordSize, 7) != "SAUCE00") return work;
  const std::string_view record = sauce.substr(sauce.size() - kSauceRecordSize);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data());
  const SauceText text = SauceTextOf(std::span<const std::uint8_t, kSauceRecordSize>(bytes, kSauceRecordSize));
  work.title = text.title, work.author = text.author, work.group = text.group;
  work.date = Field(record.substr(82, 8));
  work.look = static_cast<std::uint8_t>(bytes[105] & 0x1E);
  work.font = std::string(record.substr(106, record.substr(106, 22).find('\0')));
  // The comments only where the block stands where the count says.
  const std::size_t count = bytes[sauce_field::kComments];
  const std::size_t block = kSauceCommentHeader + kSauceCommentLine * count;
  const std::size_t body = sauce.size() - kSauceRecordSize;
  if (count > 0 && body >= block && sauce.substr(body - block, kSauceCommentHeader) == "COMNT")
    for (std::size_t i = 0; i < count; ++i)
      work.comments.push_back(
          Field(sauce.substr(body - block + kSauceCommentHeader + i * kSauceCommentLine, kSauceCommentLine)));
  return work;
}

std::string BuildSauce(const SauceWork& work, const SauceFormat& format, std::uint64_t textSize) {
  auto padded = [](std::string_view text, std::size_t width, char pad) {
    std::string out(text.substr(0, width));
    out.resize(width, pad);
    return out;
  };
  auto le = [](std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  };
  std::string out = "\x1a";
  const std::size_t comments = std::min<std::size_t>(work.comments.size(), 255);
  if (comments > 0) {
    out += "COMNT";
    for (std::size_t i = 0; i < comments; ++i) out += padded(work.comments[i], kSauceCommentLine, ' ');
  }
  out += "SAUCE00";
  out += padded(work.title, 35, ' ');
  out += padded(work.author, 20, ' ');
  out += padded(work.group, 20, ' ');
  out += padded(work.date, 8, ' ');
  le(out, std::min<std::uint64_t>(textSize, UINT32_MAX), 4);
  out += static_cast<char>(format.dataType);
  out += static_cast<char>(format.fileType);
  le(out, format.tinfo1, 2);
  le(out, format.tinfo2, 2);
  le(out, 0, 4);  // TInfo3 and TInfo4: nothing for text or art
  out += static_cast<char>(comments);
  out += static_cast<char>(format.ansiFlags ? (format.ice ? 1 : 0) | (work.look & 0x1E) : 0);
  out += padded(format.ansiFlags ? std::string_view(work.font) : std::string_view(), 22, '\0');
  return out;
}

bool SauceHasLook(int dataType, int fileType) { return (dataType == 1 && fileType <= 2) || dataType == 5; }

SauceLook SauceLookOf(std::string_view sauce) {
  SauceLook look;
  if (sauce.size() < kSauceRecordSize) return look;
  const std::string_view r = sauce.substr(sauce.size() - kSauceRecordSize);
  const SauceNumbers n = SauceNumbersOf(sauce);
  if (!SauceHasLook(n.dataType, n.fileType)) return look;
  look.ice = (n.tflags & 1) != 0;
  const int spacing = n.tflags >> 1 & 3, aspect = n.tflags >> 3 & 3;
  look.letterSpacing = spacing == 1 ? 8 : spacing == 2 ? 9 : 0;
  look.aspect = aspect == 1 ? SauceLook::kLegacyAspect : aspect == 2 ? SauceLook::kSquareAspect : 0;
  std::string_view font = r.substr(sauce_field::kFontName, sauce_field::kFontNameSize);
  font = font.substr(0, font.find('\0'));
  look.font = Field(font);
  return look;
}

std::string SauceForOutput(std::string_view sauce, std::uint64_t textSize, std::uint8_t dataType,
                           std::uint8_t fileType) {
  std::string out(sauce);
  if (out.size() < kSauceRecordSize) return out;
  if (out[0] != static_cast<char>(kMark)) out.insert(out.begin(), static_cast<char>(kMark));  // an output's is whole
  const std::size_t record = out.size() - kSauceRecordSize;
  // FileSize is 32 bits; a text of 4 GiB or more says so as well as it can.
  const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(textSize, UINT32_MAX));
  for (std::size_t i = 0; i < 4; ++i) out[record + sauce_field::kFileSize + i] = static_cast<char>(size >> (8 * i));
  out[record + sauce_field::kDataType] = static_cast<char>(dataType);
  out[record + sauce_field::kFileType] = static_cast<char>(fileType);
  return out;
}

}  // namespace tavix
