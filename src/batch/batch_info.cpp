#include <unistd.h>

#include <cstdio>

#include "batch/batch_modes.h"
#include "batch/json_text.h"
#include "batch/stream_tail.h"
#include "dialects/encoder.h"
#include "export/repairs.h"
#include "picture/named_fonts.h"
#include "text/cp437.h"
#include "text/sauce_fields.h"
#include "text/utf8_text.h"

namespace tavix::batch {
namespace {

// A SAUCE field (code page 437) as UTF-8.
std::string Utf8Of(std::string_view cp437) {
  std::string out;
  // The cast keeps bytes from 0x80 up from turning negative where char is signed. Such a byte
  // grows: 0x81 is a u with two dots, two bytes in UTF-8.
  for (char c : cp437) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return out;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Text without anything but spaces has to leave early, as substr throws on npos. For "  12 KB "
  // the first is 2 and the last 6, so 5 characters stay, the inner space among them.
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

std::string Joined(const std::vector<std::string>& items, std::string_view between, bool cp437 = false) {
  std::string out;
  for (const std::string& item : items)
    out += (out.empty() ? "" : std::string(between)) + (cp437 ? Utf8Of(item) : item);
  return out;
}

std::string JsonArray(const std::vector<std::string>& items, bool cp437 = false) {
  std::string out = "[";
  for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + JsonString(cp437 ? Utf8Of(item) : item);
  return out + "]";
}

// The record's own fields beyond its names, for both forms; all empty without a record.
struct RecordText {
  std::string date, type, width, lines, flags, font, comments, problems;
};

// Whether the pictures can draw in the font a record names (an unknown one, or one whose file
// is not installed, gives way to the default font).
bool FontDrawn(const Session& s, const std::string& name) {
  const NamedFont* known = FontNamed(name);
  return known != nullptr && (known->file.empty() ||
                              ::access((s.streams.consoleFonts + "/" + std::string(known->file)).c_str(), R_OK) == 0);
}

RecordText RecordTextOf(const Session& s, const SauceFields& f, bool found) {
  if (!found) return {};
  const auto number = [](int n) { return n > 0 ? std::to_string(n) : std::string(); };
  std::string font = Utf8Of(f.font);
  if (!f.font.empty() && !FontDrawn(s, f.font)) font += " (not here: pictured in the default font)";
  return {f.date,
          f.type,
          number(f.width),
          number(f.lines),
          Joined(f.flags, ", "),
          font,
          Joined(f.comments, " | ", true),
          Joined(f.problems, "; ")};
}

// What --info tells of one input. A stream has no directory entry: its name, date, time and
// attributes stay empty.
struct InfoValues {
  std::string name, date, time, attributes;
  std::string stamp;  // the date and time in ISO 8601, for JSON
  std::uint64_t size = 0;
  FileEnding ending;
  TextShape shape;
  std::string dialect, reason;  // which dialect it is read in, and why
};

// What --info reads of a file's text for its line ends and its dialect: all of a file of the
// usual sizes, the start of a larger one, as the view reads it for its first page, so that a
// report on a file of gigabytes takes no longer than one on a small one.
constexpr std::uint64_t kInfoScan = kDialectScan;

// The dialect found as the view would read it.
int DialectOf(Session& s, Input& input, InfoValues& values) {
  Document doc;
  if (Failure failed = ReadDocument(s, input, doc, false, kInfoScan); failed.error != 0) return failed.error;
  values.dialect = InfoOf(doc.DialectOf()).name;
  values.reason = doc.Reason();
  return 0;
}

// The panel's details of the file as named; a Linux name may be longer than the panel's.
bool DetailsOf(Session& s, const Where& in, InfoValues& values) {
  FindState state;
  FindEntry entry;
  if (E1Of(s.dos, s.dos.FindFirst(in.given, 0x16, state, entry)) != 0) return false;
  values.name = in.Base();  // whole: a cut name could be another file's
  values.date = FormatDate(entry.year, entry.month, entry.day);
  values.time = FormatTime(entry.hour, entry.minute, entry.second);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", entry.year, entry.month, entry.day, entry.hour,
                entry.minute, entry.second);
  values.stamp = stamp;
  values.attributes = Trimmed(FormatAttributes(entry.attr));
  values.size = entry.size;
  return true;
}

int InfoOfStream(Session& s, const Where& in, InfoValues& values) {
  Input input(s, in);
  StreamTail tail;
  if (const int error = input.Open()) return error;
  if (const int error = input.Shape(values.shape, true, kInfoScan)) return error;
  if (const int error = DialectOf(s, input, values)) return error;
  if (const int error = input.ReadRaw([&](std::string_view bytes) {
        tail.Feed(bytes);
        return true;
      }))
    return error;
  values.size = tail.Length();
  FileServices files(tail);
  return ReadEnding(files, tail, StreamTail::kHandle, values.ending);
}

// A file read where it lies; a FIFO or a device, or a file that cannot be read from its end
// (those of /proc), gives kNotRegular for a read as a stream.
int InfoOfFile(Session& s, const Where& in, InfoValues& values) {
  int handle = 0;
  const int error = ReadEndingOf(s, in, values.ending, handle);
  if (handle != 0) s.dos.Close(static_cast<std::uint16_t>(handle));
  if (error != 0) return error;
  Input input(s, in);
  if (const int failed = input.Open()) return failed;
  if (const int failed = input.Shape(values.shape, true, kInfoScan)) return failed;
  if (const int failed = DialectOf(s, input, values)) return failed;
  return DetailsOf(s, in, values) ? 0 : doserr::kFileNotFound;
}

}  // namespace

int ReadEndingOf(Session& s, const Where& in, FileEnding& ending, int& handle) {
  if (const int error = OpenForReading(s, in, handle)) return error;
  const int error = ReadEnding(s.files, s.dos, handle, ending);
  // Seeking to its end is refused only by what merely looks like a file (those of /proc).
  return error == doserr::kInvalidFunction ? batcherr::kNotRegular : error;
}

std::string InfoHeader() {
  return "file\tname\tdate\ttime\tsize\tattributes\teof\tcrlf\tsauce_title\tsauce_author\tsauce_group\tline_ends\t"
         "dialect\tdialect_reason\tsauce_date\tsauce_type\tsauce_width\tsauce_lines\tsauce_flags\tsauce_font\t"
         "sauce_comments\tsauce_problems\n";
}

int InfoFile(Session& s, const Where& in, std::string& report) {
  InfoValues v;
  int error = in.IsStandard() ? batcherr::kNotRegular : InfoOfFile(s, in, v);
  if (error == batcherr::kNotRegular) {
    v = InfoValues{};
    if ((error = InfoOfStream(s, in, v)) == 0 && !in.IsStandard()) {
      const std::uint64_t read = v.size;
      DetailsOf(s, in, v);
      v.size = read;  // what it gave, not what its entry says
    }
  }
  if (error != 0) return error;
  const EndingFlags& flags = v.ending.flags;
  const SauceRecord& sauce = v.ending.sauce;
  const std::string_view lineEnds = v.shape.ends.Kinds();
  const std::string sizeText = s.options.bytes ? std::to_string(v.size) : Trimmed(FormatSize(v.size)),
                    title = Utf8Of(sauce.title), author = Utf8Of(sauce.author), group = Utf8Of(sauce.group);
  const SauceFields record = SauceFieldsOf(v.shape.sauce, v.shape.textLength);
  const RecordText r = RecordTextOf(s, record, sauce.found);
  if (!s.options.json && !s.options.jsonLines) {
    // Tab-separated, always the fields of InfoHeader; no field can hold a tab or a line break.
    report = PrintableText(in.given);
    for (const std::string& f : {v.name,
                                 v.date,
                                 v.time,
                                 sizeText,
                                 v.attributes,
                                 Trimmed(YesNo(flags.endOfFile)),
                                 Trimmed(YesNo(flags.crLf)),
                                 title,
                                 author,
                                 group,
                                 std::string(lineEnds),
                                 v.dialect,
                                 v.reason,
                                 r.date,
                                 r.type,
                                 r.width,
                                 r.lines,
                                 r.flags,
                                 r.font,
                                 r.comments,
                                 r.problems})
      report += "\t" + PrintableText(f);
    report += '\n';
    return 0;
  }
  // A stream has no date; a SAUCE record's is a day.
  const auto dateOrNull = [](const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); };
  const std::string sauceDate =
      IsSauceDate(record.date) ? record.date.substr(0, 4) + "-" + record.date.substr(4, 2) + "-" + record.date.substr(6)
                               : "";
  report = "{\"file\":" + JsonString(in.given) + ",\"name\":" + JsonString(v.name) +
           ",\"date\":" + dateOrNull(v.stamp) + ",\"time\":" + dateOrNull(v.time) +
           ",\"size\":" + std::to_string(v.size) + ",\"size_text\":" + JsonString(sizeText) +
           ",\"attributes\":" + JsonString(v.attributes) + ",\"eof\":" + JsonBool(flags.endOfFile) +
           ",\"crlf\":" + JsonBool(flags.crLf) + ",\"line_ends\":" + JsonString(std::string(lineEnds)) +
           ",\"lf_lines\":" + JsonBool(v.shape.lfLines) + ",\"dialect\":" + JsonString(v.dialect) +
           ",\"dialect_reason\":" + JsonString(v.reason) + ",\"sauce\":";
  if (sauce.found) {
    const SauceNumbers& n = record.numbers;
    report += "{\"title\":" + JsonString(title) + ",\"author\":" + JsonString(author) +
              ",\"group\":" + JsonString(group) + ",\"version\":" + JsonString(record.version) +
              ",\"date\":" + dateOrNull(sauceDate) + ",\"type\":" + JsonString(record.type) +
              ",\"data_type\":" + std::to_string(n.dataType) + ",\"file_type\":" + std::to_string(n.fileType) +
              ",\"width\":" + std::to_string(record.width) + ",\"lines\":" + std::to_string(record.lines) +
              ",\"tinfo\":[" + std::to_string(n.tinfo1) + "," + std::to_string(n.tinfo2) + "," +
              std::to_string(n.tinfo3) + "," + std::to_string(n.tinfo4) + "],\"tflags\":" + std::to_string(n.tflags) +
              ",\"flags\":" + JsonArray(record.flags) + ",\"font\":" + JsonString(Utf8Of(record.font)) +
              ",\"font_drawn\":" + JsonBool(record.font.empty() || FontDrawn(s, record.font)) +
              ",\"comments\":" + JsonArray(record.comments, true) +
              ",\"file_size\":" + std::to_string(record.fileSize) + ",\"problems\":" + JsonArray(record.problems) + "}";
  } else {
    report += "null";
  }
  report += "}\n";
  return 0;
}

namespace {

// A repair's failure: a DOS error, or a write cut short, in the host's words where its last
// call gave them; the repair's own refusals as they are.
int RepairFailure(Session& s, int failed) {
  return failed > 0 || failed == repairerr::kShortWrite ? E1Of(s.dos, failed) : failed;
}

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
    case BatchOptions::kInsertCrLf: return {!f.crLf, "inserted CR/LF", "would insert CR/LF", "ends with CR/LF"};
    case BatchOptions::kRemoveCrLf:
    case BatchOptions::kLoneLfs:
    case BatchOptions::kSauce:
    case BatchOptions::kSauceSet: break;  // the last three have repairs of their own
  }
  return {f.crLf, "removed CR/LF", "would remove CR/LF", "does not end with CR/LF"};
}

// Whether the DOS layer takes the file as one that cannot be written: no write permission for
// anyone, or none for this user, or a file system mounted read-only.
bool ReadOnly(Session& s, const Where& in) {
  FindState state;
  FindEntry entry;
  return s.dos.FindFirst(in.given, 0x16, state, entry) == doserr::kOk && (entry.attr & dosattr::kReadOnly);
}

// --fix crlf: every lone LF of the text as CR LF.
Failure FixLoneLfs(Session& s, const Where& in, std::string& report, bool& idle) {
  TextShape shape;
  {
    // Closed before the repair opens the file, denying others.
    Input input(s, in);
    if (const int error = input.Open()) return {error, ""};
    if (input.IsStream()) return {batcherr::kNotRegular, ""};
    if (const int error = input.Shape(shape, true)) return {error, ""};
  }
  const std::uint64_t lfs = shape.ends.lf;
  const std::string count = std::to_string(lfs) + (lfs == 1 ? " lone LF" : " lone LFs");
  std::string what;
  if ((idle = lfs == 0)) {
    what = "nothing to do: has no lone LF";
  } else {
    NoteLeftover(s, in.given);
    // The file is written anew beside itself.
    std::string folder;
    if (const int refused = FolderRefuses(in.given, folder)) return {refused, folder};
    if (ReadOnly(s, in)) return {batcherr::kNotWritable, ""};
    if (s.options.dryRun) {
      what = "would turn " + count + " into CR LF";
    } else {
      std::uint64_t changed = 0;
      if (const int failed = RepairLoneLfs(s.files, s.dos, in.given, changed)) return {RepairFailure(s, failed), ""};
      what = "turned " + std::to_string(changed) + (changed == 1 ? " lone LF" : " lone LFs") + " into CR LF";
    }
  }
  report = PrintableText(in.given) + ": " + what + "\n";
  return {};
}

// The names of the fields an edit gives.
std::string FieldsOf(const SauceEdit& e) {
  std::vector<std::string> names;
  const std::pair<bool, const char*> fields[] = {{e.title.has_value(), "title"},
                                                 {e.author.has_value(), "author"},
                                                 {e.group.has_value(), "group"},
                                                 {e.date.has_value(), "date"},
                                                 {e.width.has_value(), "width"},
                                                 {e.ice.has_value(), "ice"},
                                                 {e.letterSpacing.has_value(), "letter spacing"},
                                                 {e.aspect.has_value(), "aspect"},
                                                 {e.font.has_value(), "font"}};
  for (const auto& [given, name] : fields)
    if (given) names.emplace_back(name);
  return Joined(names, ", ");
}

// The record a file without one gets: the type, width and rows of what it draws.
SauceFormat FreshFormat(Session& s, Input& input) {
  Document doc;
  if (ReadDocument(s, input, doc).error != 0) return {};
  if (const Canvas* canvas = doc.CanvasOf()) return SauceFormatFor(doc.DialectOf(), *canvas);
  while (!doc.Counted()) doc.CountSome(64u << 20);
  SauceFormat format = SauceFormatFor(Dialect::kPcboard, Canvas());
  format.tinfo1 = 80;
  format.tinfo2 = static_cast<std::uint16_t>(std::min<std::int64_t>(doc.LineCount(), 0xFFFF));
  return format;
}

// --fix sauce and --sauce-set: the record mended, or given its fields, the text untouched.
Failure FixSauce(Session& s, const Where& in, std::string& report, bool& idle) {
  const bool set = s.options.fix == BatchOptions::kSauceSet;
  FileEnding ending;
  TextShape shape;
  SauceFormat fresh;
  {
    int handle = 0;
    const int error = ReadEndingOf(s, in, ending, handle);
    if (handle != 0) s.dos.Close(static_cast<std::uint16_t>(handle));
    if (error != 0) return {error, ""};
    // Closed before the repair opens the file, denying others.
    Input input(s, in);
    if (const int failed = input.Open()) return {failed, ""};
    if (input.IsStream()) return {batcherr::kNotRegular, ""};
    if (const int failed = input.Shape(shape, true)) return {failed, ""};
    if (set && !ending.sauce.found) fresh = FreshFormat(s, input);
  }
  const auto textEnd = static_cast<std::uint64_t>(ending.textEnd);
  std::string metadata, what;
  if (!set) {
    const SauceMend mend = MendSauce(shape.sauce, textEnd);
    if (!ending.sauce.found) {
      what = "nothing to do: has no SAUCE record";
    } else if (mend.done.empty()) {
      what = "nothing to do: the SAUCE record needs no mending";
    } else {
      metadata = mend.metadata;
      what = "the SAUCE record: " + Joined(mend.done, ", ");
    }
    // What cannot be mended without a guess is said, and left.
    const SauceFields left = SauceFieldsOf(metadata.empty() ? shape.sauce : metadata, textEnd);
    if (ending.sauce.found && !left.problems.empty()) what += " (left as it is: " + Joined(left.problems, "; ") + ")";
  } else {
    std::string refused;
    metadata = EditSauce(ending.sauce.found ? std::string_view(shape.sauce) : "", textEnd, fresh, s.options.sauceEdit,
                         refused);
    if (metadata.empty()) return {batcherr::kRefusedEdit, "", refused};
    if (metadata == shape.sauce) {
      what = "nothing to do: the SAUCE record says so already";
      metadata.clear();
    } else {
      what = std::string(ending.sauce.found ? "the SAUCE record's " : "a new SAUCE record with its ") +
             FieldsOf(s.options.sauceEdit);
    }
  }
  if (!metadata.empty()) {
    NoteLeftover(s, in.given);
    std::string folder;
    if (const int refused = FolderRefuses(in.given, folder)) return {refused, folder};
    if (ReadOnly(s, in)) return {batcherr::kNotWritable, ""};
    if (s.options.dryRun) {
      what = (set ? "would write " : "would mend ") + what;
    } else {
      if (const int failed = RepairMetadata(s.files, s.dos, in.given, ending, metadata))
        return {RepairFailure(s, failed), ""};
      what = (set ? "wrote " : "mended ") + what;
    }
  }
  idle = metadata.empty();
  report = PrintableText(in.given) + ": " + what + "\n";
  return {};
}

}  // namespace

Failure FixFile(Session& s, const Where& in, std::string& report, bool& idle) {
  idle = false;
  if (s.options.fix == BatchOptions::kLoneLfs) return FixLoneLfs(s, in, report, idle);
  if (s.options.fix == BatchOptions::kSauce || s.options.fix == BatchOptions::kSauceSet)
    return FixSauce(s, in, report, idle);
  FileEnding ending;
  int handle = 0;
  const int error = ReadEndingOf(s, in, ending, handle);
  if (handle != 0) s.dos.Close(static_cast<std::uint16_t>(handle));
  if (error != 0) return {error, ""};
  const EndingFlags& flags = ending.flags;
  const BatchOptions::Fix fix = s.options.fix;
  // Not even as a dry run: it would never be done.
  if (fix == BatchOptions::kRemoveEof && flags.record && flags.endOfFile) return {repairerr::kRecordMark, ""};
  const FixAction action = ActionFor(fix, flags);
  std::string what;
  if ((idle = !action.offered)) {
    what = std::string("nothing to do: ") + action.nothing;
  } else {
    NoteLeftover(s, in.given);
    // A file with a record is written anew beside itself.
    if (std::string folder; flags.record)
      if (const int refused = FolderRefuses(in.given, folder)) return {refused, folder};
    if (ReadOnly(s, in)) return {batcherr::kNotWritable, ""};
    if (s.options.dryRun) {
      // Opened as the repair opens it, so that what cannot be done is not promised.
      int opened = 0, refused = 0;
      s.files.OpenFile(in.given, 2, 1, opened, refused);
      if (refused != 0) return {E1Of(s.dos, refused), ""};
      s.files.CloseFile(opened);
      what = action.wouldDo;
    } else {
      const bool eof = fix == BatchOptions::kAddEof || fix == BatchOptions::kRemoveEof;
      if (const int failed =
              eof ? RepairEndOfFile(s.files, s.dos, in.given, flags) : RepairCrLf(s.files, s.dos, in.given, flags))
        return {RepairFailure(s, failed), ""};
      what = action.done;
    }
  }
  report = PrintableText(in.given) + ": " + what + "\n";
  return {};
}

}  // namespace tavix::batch
