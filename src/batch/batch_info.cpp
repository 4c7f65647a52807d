#include <cstdio>

#include "batch/batch_modes.h"
#include "batch/json_text.h"
#include "export/repairs.h"
#include "terminal/cp437.h"

namespace tavix::batch {
namespace {

constexpr std::size_t kSauceSize = 128;

// A SAUCE field: code page 437 padded with spaces or NULs.
std::string SauceField(std::string_view bytes) {
  const std::size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  std::string out;
  for (char c : bytes.substr(0, end == std::string_view::npos ? 0 : end + 1))
    out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return out;
}

bool ReadAt(Dos& dos, int handle, std::int32_t at, char* bytes, std::uint32_t count) {
  std::uint32_t position = 0, got = 0;
  const auto h = static_cast<std::uint16_t>(handle);
  return dos.Seek(h, 0, at, position) == 0 && dos.Read(h, bytes, count, got) == 0 && got == count;
}

}  // namespace

// The record counts only after an end-of-file mark (before its comment block, if any).
Sauce ReadSauce(Dos& dos, int handle, std::int32_t length) {
  Sauce sauce;
  char record[kSauceSize];
  if (length < static_cast<std::int32_t>(kSauceSize) + 1 || !ReadAt(dos, handle, length - kSauceSize, record, kSauceSize) ||
      std::string_view(record, 7) != "SAUCE00")
    return sauce;
  const int comments = static_cast<std::uint8_t>(record[104]);
  const std::int32_t block = length - static_cast<std::int32_t>(kSauceSize) - (comments > 0 ? 5 + 64 * comments : 0);
  char before[6];
  if (block < 1 || !ReadAt(dos, handle, block - 1, before, comments > 0 ? 6 : 1) || before[0] != '\x1a' ||
      (comments > 0 && std::string_view(before + 1, 5) != "COMNT"))
    return sauce;
  sauce.found = true;
  const std::string_view r(record, kSauceSize);
  sauce.title = SauceField(r.substr(7, 35));
  sauce.author = SauceField(r.substr(42, 20));
  sauce.group = SauceField(r.substr(62, 20));
  return sauce;
}

namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

}  // namespace

int ReadEndingOf(Session& s, const std::string& dosName, EndingFlags& flags, std::int32_t& length, int& handle) {
  int error = 0;
  s.files.OpenFile(dosName, 0, 2, handle, error);
  if (error != 0) return error;
  std::string last;
  error = ReadEnding(s.files, s.dos, handle, length, last);
  flags = EndingFlagsOf(last);
  return error;
}

int InfoFile(Session& s, const Where& in, std::string& report) {
  // The details are asked for by the file's own name in its directory, as the panel does.
  if (int error = E1Of(s.dos, s.dos.ChangeDir(in.DosDir()))) return error;
  const std::string base = in.Base();
  FileInfoRecord info;
  s.files.FileInfo(base, info);
  if (s.files.ErrorCode() != 0) return kSharedCodeBase + s.files.ErrorCode();
  EndingFlags flags;
  std::int32_t length = 0;
  int handle = 0;
  int error = ReadEndingOf(s, base, flags, length, handle);
  if (handle == 0) return error;
  const Sauce sauce = error == 0 ? ReadSauce(s.dos, handle, length) : Sauce{};
  s.dos.Close(static_cast<std::uint16_t>(handle));
  if (error != 0) return error;

  const std::uint32_t size = info.sizeLow | static_cast<std::uint32_t>(info.sizeHigh) << 16;
  const std::string name = Trimmed(FormatName(base)), date = FormatDate(info.year, info.month, info.day),
                    time = FormatTime(info.hour, info.minute, info.second), sizeText = Trimmed(FormatSize(size)),
                    attributes = Trimmed(FormatAttributes(info.attr));
  if (!s.options.json) {
    // Tab-separated, always eleven fields; no field can hold a tab or a line break.
    report = Printable(in.given);
    for (const std::string& f : {name, date, time, sizeText, attributes, Trimmed(YesNo(flags.endOfFile)),
                                 Trimmed(YesNo(flags.crLf)), sauce.title, sauce.author, sauce.group})
      report += "\t" + Printable(f);
    report += '\n';
    return 0;
  }
  report = "{\"file\":" + JsonString(in.given) + ",\"name\":" + JsonString(name) +
           ",\"date\":" + JsonString(date) + ",\"time\":" + JsonString(time) + ",\"size\":" + std::to_string(size) +
           ",\"size_text\":" + JsonString(sizeText) + ",\"attributes\":" + JsonString(attributes) +
           ",\"eof\":" + JsonBool(flags.endOfFile) + ",\"crlf\":" + JsonBool(flags.crLf) + ",\"sauce\":";
  if (sauce.found) {
    report += "{\"title\":" + JsonString(sauce.title) + ",\"author\":" + JsonString(sauce.author) +
              ",\"group\":" + JsonString(sauce.group) + "}";
  } else {
    report += "null";
  }
  report += "}\n";
  return 0;
}

namespace {

struct FixAction {
  bool offered;  // whether the panel's label offers it for this ending
  const char* done;
  const char* wouldDo;
  const char* nothing;
};

FixAction ActionFor(BatchOptions::Fix fix, const EndingFlags& f) {
  switch (fix) {
    case BatchOptions::kAddEof:
      return {!f.endOfFile, "added end-of-file mark", "would add end-of-file mark", "has an end-of-file mark"};
    case BatchOptions::kRemoveEof:
      return {f.endOfFile, "removed end-of-file mark", "would remove end-of-file mark", "has no end-of-file mark"};
    case BatchOptions::kInsertCrLf:
      return {!f.crLf, "inserted CR/LF", "would insert CR/LF", "ends with CR/LF"};
    case BatchOptions::kRemoveCrLf:
      break;
  }
  return {f.crLf, "removed CR/LF", "would remove CR/LF", "does not end with CR/LF"};
}

}  // namespace

int FixFile(Session& s, const Where& in, std::string& report) {
  EndingFlags flags;
  std::int32_t length = 0;
  int handle = 0;
  const int error = ReadEndingOf(s, in.dos, flags, length, handle);
  if (handle != 0) s.dos.Close(static_cast<std::uint16_t>(handle));
  if (error != 0) return error;
  const BatchOptions::Fix fix = s.options.fix;
  const FixAction action = ActionFor(fix, flags);
  std::string what;
  if (!action.offered) {
    what = std::string("nothing to do: ") + action.nothing;
  } else if (s.options.dryRun) {
    what = action.wouldDo;
  } else {
    const bool eof = fix == BatchOptions::kAddEof || fix == BatchOptions::kRemoveEof;
    if (const int failed = eof ? RepairEndOfFile(s.files, s.dos, in.dos, flags) : RepairCrLf(s.files, s.dos, in.dos, flags))
      return failed;
    what = action.done;
  }
  report = Printable(in.given) + ": " + what + "\n";
  return 0;
}

}  // namespace tavix::batch
