#include "batch/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "batch/batch_jobs.h"
#include "batch/batch_modes.h"
#include "batch/line_stream.h"
#include "dialects/encoder.h"
#include "document/line_canvas.h"
#include "document/macro_file.h"
#include "dos/host_paths.h"
#include "dos/posix_dos.h"
#include "dos/temp_name.h"
#include "export/canvas_export.h"
#include "export/export_writer.h"
#include "export/repairs.h"
#include "export/xtoansi.h"
#include "picture/cell_rows.h"
#include "text/cp437.h"
#include "text/sauce_record.h"
#include "text/utf8_text.h"

namespace tavix {

std::string OutputNameFor(const std::string& input, BatchOptions::Mode mode, bool keepExt, Dialect to) {
  std::string name = input.substr(input.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && !keepExt) name.erase(dot);
  switch (mode) {
    case BatchOptions::kTo: return name + std::string(InfoOf(to).extension);
    case BatchOptions::kAnsi: return name + ".ANS";
    case BatchOptions::kPng: return name + ".PNG";
    case BatchOptions::kGif: return name + ".GIF";
    case BatchOptions::kHtml: return name + ".HTM";
    default: return name + ".ASC";
  }
}

namespace batch {

Session::Session(Dos& d, const BatchOptions& o, const BatchStreams& s)
    : dos(d), files(d), options(o), streams(s), out(s.out, 'o'), err(s.err, 'e') {
  const bool conversion =
      o.mode == BatchOptions::kAnsi || o.mode == BatchOptions::kAscii || o.mode == BatchOptions::kTo;
  macros.mode = conversion ? o.macros : MacroMode::kExpand;
  macros.today = s.today;
  macros.given = o.macroValues;
  // An ANSI file's reader is a terminal, which clears where the board would clear its screen.
  macros.clearScreen = o.mode == BatchOptions::kAnsi;
}

namespace {

bool Holds(const std::vector<FileKey>& keys, const struct stat& st) {
  return std::find(keys.begin(), keys.end(), FileKey{st.st_dev, st.st_ino}) != keys.end();
}

// A new file made through the DOS layer beside the destination, which gets its name only once
// complete, so that no partial file is ever found under it: a new name, never replacing what
// appears there meanwhile, or with `replace` the old file's place. What the run reads or has
// written is never replaced.
class FileOutput : public Output {
 public:
  FileOutput(Session& s, Where dest) : s_(s), dest_(std::move(dest)) {}
  ~FileOutput() override {
    try {
      Abandon();
    } catch (...) {  // out of memory while unwinding: the signal cleanup is all that is left
    }
  }

  int Open(bool replace) {
    replace_ = replace;
    struct stat st;
    if (::stat(dest_.given.c_str(), &st) == 0) {
      if (Holds(s_.inputs, st)) return batcherr::kIsInput;
      if (Holds(s_.written, st)) return batcherr::kWrittenInRun;
    }
    if (::lstat(dest_.given.c_str(), &st) == 0) {
      if (!replace) return doserr::kFileExists;
      // Only a plain file is replaced: never a device, a directory or what a link points to.
      if (!S_ISREG(st.st_mode)) return doserr::kAccessDenied;
    }
    std::uint16_t handle = 0;
    const int error = E1Of(s_.dos, s_.dos.CreateTemp(dest_.given, written_, handle));
    handle_ = handle;
    return Opened(error);
  }

  int Write(std::string_view bytes) override {
    int count = 0, status = 0;
    s_.files.WriteText(handle_, bytes, count, status);
    if (status > 0) return E1Of(s_.dos, status);
    return status != 0 ? E1Of(s_.dos, repairerr::kShortWrite) : 0;
  }

  int Finish() override {
    int error = Close();
    if (error == 0)
      error = E1Of(s_.dos, replace_ ? s_.dos.Replace(written_, dest_.given) : s_.dos.Rename(written_, dest_.given));
    if (error == 0) {
      open_ = false;
      InterruptCleanup::Disarm();
      if (struct stat st; ::stat(dest_.given.c_str(), &st) == 0) s_.written.push_back({st.st_dev, st.st_ino});
    }
    return error;
  }

  void Abandon() override {
    if (!open_) return;
    Close();
    int ignored = 0;
    s_.files.DeleteFile(written_, ignored);
    open_ = false;
    InterruptCleanup::Disarm();
  }

 private:
  int Opened(int error) {
    open_ = error == 0;
    // Only once made here, so a signal never removes a file this run did not create.
    if (open_) InterruptCleanup::Arm(written_);
    return error;
  }
  int Close() {
    if (handle_ == 0) return 0;
    const int result = s_.dos.Close(static_cast<std::uint16_t>(handle_));
    handle_ = 0;
    return E1Of(s_.dos, result);
  }

  Session& s_;
  Where dest_;
  std::string written_;  // the path being written: a fresh name beside the destination
  int handle_ = 0;
  bool open_ = false, replace_ = false;
};

// A device or a FIFO named as the output, written into as it stands, as a shell's ">" writes
// into one: there is nothing to replace, nor to remove should the run fail.
class DeviceOutput : public Output {
 public:
  explicit DeviceOutput(int fd) : fd_(fd) {}
  ~DeviceOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  DeviceOutput(const DeviceOutput&) = delete;
  DeviceOutput& operator=(const DeviceOutput&) = delete;
  int Write(std::string_view bytes) override { return WriteAll(fd_, bytes) ? 0 : E1OfErrno(errno); }
  int Finish() override {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 || errno == EINTR ? 0 : E1OfErrno(errno);
  }

 private:
  int fd_;
};

// Counts what passes through to another output.
class CountedOutput : public Output {
 public:
  explicit CountedOutput(Output& out) : out_(out) {}
  int Write(std::string_view bytes) override {
    written += bytes.size();
    return out_.Write(bytes);
  }
  int Finish() override { return 0; }  // the output goes on after what was counted
  std::uint64_t written = 0;

 private:
  Output& out_;
};

// Code page 437 as UTF-8 on its way to another output, as iconv -f CP437 turns it: ASCII (the
// control characters and the line ends too) stays itself, each byte from 80h its character.
class Utf8Output : public Output {
 public:
  explicit Utf8Output(Output& out) : out_(out) {}
  int Write(std::string_view bytes) override {
    text_.resize(bytes.size() * 3);  // no character of the code page takes more
    char* out = text_.data();
    for (const char c : bytes) {
      const auto code = static_cast<std::uint8_t>(c);
      if (code < 0x80) {
        *out++ = c;
        continue;
      }
      const std::string_view glyph = Cp437ToUtf8(code);
      std::memcpy(out, glyph.data(), glyph.size());
      out += glyph.size();
    }
    return out_.Write(std::string_view(text_.data(), static_cast<std::size_t>(out - text_.data())));
  }
  int Finish() override { return 0; }  // the output goes on after what was turned

 private:
  Output& out_;
  std::string text_;
};

// Writes straight into the buffer of `out`, which must be empty, and hands it back only
// when a block is full or at Done: one compare per piece instead of a call chain.
class ConvertSink {
 public:
  ConvertSink(Buffered& out, int mode) : out_(out), converter_(mode) { Restart(); }
  void LineData(std::string_view piece) {
    static_assert(kReadSlack >= LineStream<ConvertSink>::kSlack &&
                  LineStream<ConvertSink>::kSlack >= LineConverter::kReadSlack);
    // Below flushAt_ a whole converted read block still fits, so pieces always do; a block
    // starts after less than a page left from the last.
    static_assert(Buffered::kCapacity >= Buffered::kPage + kOutBlock + LineConverter::Room(kBlock) + 2);
    at_ = converter_.FeedPadded(Cursor(), piece);
  }
  void LineEnd() { at_ = EndLineAt(Cursor()); }
  void Done() { out_.Commit(at_); }

  // For the stream's own scan: below flushAt_ the rest of a read block fits too.
  LineConverter& Converter() { return converter_; }
  char* Cursor() {
    if (at_ >= flushAt_) Sync();
    return at_;
  }
  void SetCursor(char* at) { at_ = at; }
  char* EndLineAt(char* at) {
    at = converter_.EndLine(at);
    *at++ = '\r';
    *at++ = '\n';
    return at;
  }

 private:
  void Sync() {
    out_.Commit(at_);  // a full block leaves here
    Restart();
  }
  void Restart() {
    at_ = out_.Reserve(0);
    flushAt_ = at_ + kOutBlock;
  }

  Buffered& out_;
  LineConverter converter_;
  char* at_ = nullptr;
  char* flushAt_ = nullptr;
};

// Lines whose macros are replaced or removed before they are converted: each held whole until
// it ends, as the view holds a line, since a macro's first occurrence may lie anywhere in it.
class MacroLineSink {
 public:
  MacroLineSink(Buffered& out, int mode, const MacroRules& macros) : out_(out), converter_(mode), macros_(macros) {}
  void LineData(std::string_view piece) { line_.append(piece); }
  void LineEnd() {
    if (HoldsMacro(line_)) SubstituteMacros(line_, states_, macros_);
    std::string_view rest = line_;
    do {
      // Each piece within the room a block of the buffer has for it, with the line's end.
      const std::string_view piece = rest.substr(0, kBlock);
      rest.remove_prefix(piece.size());
      char* at = converter_.Feed(out_.Reserve(LineConverter::Room(piece.size()) + 2), piece);
      if (rest.empty()) {
        at = converter_.EndLine(at);
        *at++ = '\r';
        *at++ = '\n';
      }
      out_.Commit(at);
    } while (!rest.empty());
    line_.clear();
  }

 private:
  Buffered& out_;
  LineConverter converter_;
  const MacroRules& macros_;
  MacroStates states_;
  std::string line_;
};

// The blocks `read` gives, through `stream` into `buffered`.
template <typename Stream>
int FeedAll(Buffered& buffered, Stream& stream, const std::function<int(const BlockFeed&)>& read) {
  const int error = read([&](std::string_view bytes) {
    stream.Feed(bytes);
    return buffered.failure == 0;
  });
  if (error != 0) return error;
  stream.Finish();
  return 0;
}

// "[done/total] name" on one line of a terminal, rewritten as the run goes.
class Progress {
 public:
  Progress(const BatchStreams& streams, std::size_t total)
      : fd_(streams.err), total_(total), shown_(streams.errIsTerminal && total > 1) {}
  void Show(std::size_t done, const std::string& name) {
    if (shown_)
      WriteAll(fd_,
               "\r[" + std::to_string(done) + "/" + std::to_string(total_) + "] " + PrintableText(name) + "\x1b[K");
  }
  void Clear() {
    if (shown_) WriteAll(fd_, "\r\x1b[K");
  }

 private:
  int fd_;
  std::size_t total_;
  bool shown_;
};

}  // namespace

int ConvertBlocks(Output& out, int mode, const std::function<int(const BlockFeed&)>& read, const MacroRules& macros) {
  Buffered buffered(out);
  if (macros.mode == MacroMode::kKeep) {
    ConvertSink sink(buffered, mode);
    LineStream<ConvertSink, true> stream(sink);
    if (const int error = FeedAll(buffered, stream, read)) return error;
    sink.Done();
  } else {
    MacroLineSink sink(buffered, mode, macros);
    LineStream<MacroLineSink> stream(sink);
    if (const int error = FeedAll(buffered, stream, read)) return error;
  }
  buffered.Flush();
  return buffered.failure;
}

std::string OutputPathFor(const Session& s, const Where& in) {
  const BatchOptions& o = s.options;
  if ((o.output.empty() || o.output == "-") && o.directory.empty()) return "";
  return o.output.empty() ? o.directory + "/" + OutputNameFor(in.given, o.mode, o.keepExt, o.to) : o.output;
}

int OpenOutput(Session& s, const Where& in, Destination& dest) {
  const std::string path = OutputPathFor(s, in);
  if (path.empty()) {
    dest = {std::make_unique<Passing>(s.out), std::string(kStandardOutput)};
    return 0;
  }
  return OpenFileAt(s, path, s.options.force, dest);
}

int OpenFileAt(Session& s, const std::string& path, bool replace, Destination& dest) {
  const Where where{path};
  if (struct stat st; ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    dest.about = path;
    // A FIFO that no one reads fails at once instead of waiting for a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return E1OfErrno(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    dest.out = std::make_unique<DeviceOutput>(fd);
    return 0;
  }
  NoteLeftover(s, where.given);
  auto file = std::make_unique<FileOutput>(s, where);
  dest.about = where.given;
  if (const int error = file->Open(replace)) {
    // A folder that takes no new file is what is in the way.
    if (std::string folder; IsFailure(error, EACCES, doserr::kAccessDenied) || IsFailure(error, EPERM, 0) ||
                            IsFailure(error, EROFS, 19 + criterr::kWriteProtect))
      if (FolderRefuses(where.given, folder) != 0) dest.about = folder;
    return error;
  }
  dest.out = std::move(file);
  return 0;
}

int FolderRefuses(const std::string& path, std::string& folder) {
  struct stat st;
  std::string place = path;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) place = RealPath(path).value_or(path);
  folder = host::DirPart(place);
  if (folder.size() > 1) folder.pop_back();
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return 0;
  return errno == EROFS || errno == EACCES || errno == EPERM ? E1OfErrno(errno) : 0;
}

void NoteLeftover(Session& s, const std::string& path) {
  struct stat st;
  std::string place = path;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) place = RealPath(path).value_or(path);
  const std::string left = host::DirPart(place) + TempNameFor(host::BaseName(place), 0);
  if (::lstat(left.c_str(), &st) != 0) return;
  s.Say("tavix: " + PrintableText(left) +
        ": left by an interrupted run of tavix, or one still writing it; remove it\n");
}

Failure WholeCanvas(Session& s, Input& input, const Document& doc, Canvas& canvas, const Canvas*& whole, int most,
                    const MacroRules* macros) {
  if ((whole = doc.CanvasOf()) != nullptr) return {};
  whole = &canvas;
  const bool view = s.options.viewLayout;
  canvas = Canvas(view ? CellRow::kCols : DrawnWidth(doc));
  canvas.SetIce(doc.Options().ice);
  bool full = false;
  const RowFeed row = [&](std::span<const std::uint8_t> cells) {
    const int at = canvas.Rows();
    if (!canvas.Grow(at + 1)) return !(full = true);
    std::memcpy(canvas.Row(at).data(), cells.data(), cells.size());
    return at < most;
  };
  Failure failed = view ? ViewRows(s, input, row) : DrawnRows(s, input, doc, row, macros);
  if (full) return {batcherr::kNotDrawn, "", std::string(Canvas::kTooManyRows)};
  return failed;
}

namespace {

// Text is the characters alone, as --ascii has always written them: the colours, palette and
// font it leaves out are what it is for, not a loss to refuse.
void CharactersAlone(Canvas& canvas) {
  for (int r = 0; r < canvas.Rows(); ++r)
    for (Cell& cell : canvas.Row(r)) cell.attr = 0x07;
  canvas.SetIce(false);
  canvas.SetPalette(std::nullopt);
  canvas.SetFont(std::nullopt);
}

// The words of a loss: where it is and what it is.
std::string LossWords(const Loss& loss) {
  std::string at;
  if (loss.row > 0)
    at = "row " + std::to_string(loss.row) + (loss.col > 0 ? ", column " + std::to_string(loss.col) : "") + ": ";
  return at + loss.what;
}

// A canvas written in a dialect: what it cannot hold said first, in one line, and written as
// the nearest form only with --lossy; a SAUCE record for the output's type after it.
Failure WriteCanvas(Session& s, const Where& in, const Document& doc, const Canvas& canvas, Dialect dialect,
                    std::vector<CellPlace> kept) {
  const BatchOptions& o = s.options;
  const std::string about = in.IsStandard() ? std::string(kStandardInput) : in.given;
  std::optional<Loss> loss = FirstLoss(dialect, canvas);
  // UTF-8 is read back by no reader of the dialect, which is why it goes without a record.
  if (const DecodeOptions readBack = ReadBackFor(dialect, canvas);
      !loss && o.noSauce && !o.utf8 && NeedsSauce(dialect, readBack))
    loss = Loss{Loss::Kind::kWidth, 0, 0,
                std::string("without a SAUCE record its reader takes it ") +
                    (readBack.width != OwnWidth(dialect) ? "as " + std::to_string(OwnWidth(dialect)) +
                                                               " columns wide, not " + std::to_string(readBack.width)
                                                         : "without iCE colours")};
  if (loss && !o.lossy)
    return {batcherr::kLost, "", LossWords(*loss) + "; nothing written (--lossy writes the nearest)"};
  if (loss)
    s.err.Write("tavix: " + PrintableText(about) + ": " + PrintableText(LossWords(*loss)) +
                "; written as the nearest\n");
  Destination dest;
  if (const int error = OpenOutput(s, in, dest)) return {error, dest.about};
  Utf8Output utf8(*dest.out);
  Buffered buffered(o.utf8 ? utf8 : *dest.out);
  std::uint64_t text = 0;
  const EncodeReport report =
      EncodeTo(dialect, canvas, EncodeOptions{o.lossy, std::move(kept)}, [&](std::string_view piece) {
        text += piece.size();
        buffered.Append(piece);
      });
  if (report.viewOverflowRow)
    s.err.Write("tavix: " + PrintableText(about) + ": row " + std::to_string(*report.viewOverflowRow) +
                " reaches column 80, where the view shows its overflow mark\n");
  if (!o.noSauce && !o.utf8)
    buffered.Append(BuildSauce(SauceWorkOf(doc.Sauce()), SauceFormatFor(dialect, canvas), text));
  buffered.Flush();
  if (buffered.failure != 0) return {buffered.failure, dest.about};
  if (const int error = dest.out->Finish()) return {error, dest.about};
  return {};
}

// Where the macros of a PCBoard file stand on its canvas drawn with them kept (`kept`), so
// that PCBoard's writer keeps them macros: found against its canvas drawn again with them marked.
Failure MacroPlaces(Session& s, Input& input, const Document& doc, const Canvas& kept, std::vector<CellPlace>& places) {
  MacroRules marking = s.macros;
  marking.mode = MacroMode::kMark;
  Document again;
  const Document* marked = &doc;
  if (doc.CanvasOf() != nullptr) {
    if (Failure failed = ReadDocument(s, input, again, true, kDialectScan, &marking); failed.error != 0) return failed;
    marked = &again;
  }
  Canvas drawn;
  const Canvas* canvas = nullptr;
  if (Failure failed = WholeCanvas(s, input, *marked, drawn, canvas, Canvas::kMaxRows, &marking); failed.error != 0)
    return failed;
  places = MacroCells(kept, *canvas);
  return {};
}

}  // namespace

Failure ConvertFile(Session& s, const Where& in) {
  const BatchOptions& o = s.options;
  Input input(s, in);
  TextShape shape;
  if (const int error = input.Open()) return {error, ""};
  if (const int error = input.Shape(shape)) return {error, input.SpoolFailed() ? s.streams.spoolDir : ""};
  Document doc;
  if (Failure failed = ReadDocument(s, input, doc); failed.error != 0) return failed;
  // A PCBoard file's --ansi and --ascii are its lines converted, the escapes it carries too, as
  // they always were.
  if (doc.DialectOf() != Dialect::kPcboard || o.mode == BatchOptions::kTo) {
    // Any other reading goes through its canvas.
    Canvas drawn;
    const Canvas* canvas = nullptr;
    if (Failure failed = WholeCanvas(s, input, doc, drawn, canvas); failed.error != 0) return failed;
    const Dialect to = o.mode == BatchOptions::kAnsi    ? Dialect::kAnsi
                       : o.mode == BatchOptions::kAscii ? Dialect::kText
                                                        : o.to;
    if (to == Dialect::kText) {
      if (canvas != &drawn) drawn = *canvas;
      CharactersAlone(drawn);
      canvas = &drawn;
    }
    std::vector<CellPlace> kept;
    if (to == Dialect::kPcboard && doc.DialectOf() == Dialect::kPcboard && s.macros.mode == MacroMode::kKeep &&
        HoldsMacro(doc.Content()))
      if (Failure failed = MacroPlaces(s, input, doc, *canvas, kept); failed.error != 0) return failed;
    return WriteCanvas(s, in, doc, *canvas, to, std::move(kept));
  }
  // A PCBoard file's lines, as the A and T commands write them, in one streaming pass.
  const int mode = o.mode == BatchOptions::kAnsi ? kExportAnsi : kExportAscii;
  Destination dest;
  if (const int error = OpenOutput(s, in, dest)) return {error, dest.about};
  int readError = 0;
  Utf8Output utf8(*dest.out);
  CountedOutput counted(o.utf8 ? utf8 : *dest.out);
  int error = ConvertBlocks(
      counted, mode, [&](const BlockFeed& feed) { return readError = input.ReadText(feed); }, s.macros);
  // The record follows the converted text, saying what the output now is; a record says its
  // text is code page 437, so UTF-8 goes without one.
  if (error == 0 && !shape.sauce.empty() && !o.noSauce && !o.utf8)
    error = dest.out->Write(
        SauceForOutput(shape.sauce, counted.written, kSauceCharacter, mode == kExportAnsi ? kSauceAnsi : kSauceAscii));
  if (error == 0) error = dest.out->Finish();
  return {error, readError != 0 ? "" : dest.about};  // a failed output is removed as it goes
}

}  // namespace batch

namespace {

// Whether a run shows what macros stand for, and so the values the user gives them: as the
// view shows them, or in a conversion with --macros=expand.
bool ShowsMacroValues(const BatchOptions& o) {
  const bool conversion =
      o.mode == BatchOptions::kAnsi || o.mode == BatchOptions::kAscii || o.mode == BatchOptions::kTo;
  return o.mode != BatchOptions::kInfo && o.mode != BatchOptions::kFix &&
         (!conversion || o.macros == MacroMode::kExpand);
}

// Two inputs that -d would write to one output: nothing of the run is written then. The first
// such pair, or none.
std::optional<std::pair<std::size_t, std::size_t>> OutputClash(const BatchOptions& o) {
  std::map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < o.files.size(); ++i) {
    const auto [at, fresh] = first.emplace(OutputNameFor(o.files[i], o.mode, o.keepExt, o.to), i);
    if (!fresh) return std::make_pair(at->second, i);
  }
  return std::nullopt;
}

// A -d folder that is not there fails the run once, not once for every output.
int CheckDirectory(Dos& dos, const std::string& directory) {
  FindState state;
  FindEntry entry;
  const int error = batch::E1Of(dos, dos.FindFirst(directory, 0x16, state, entry));
  if (error == doserr::kFileNotFound) return doserr::kPathNotFound;
  if (error == 0 && !(entry.attr & dosattr::kDirectory)) return batch::batcherr::kNotDirectory;
  return error;
}

}  // namespace

int RunBatch(const BatchOptions& options, Dos& dos, const BatchStreams& streams) {
  using namespace batch;
  const auto fail = [&](std::string_view about, int error, const std::string& words = "") {
    WriteAll(streams.err, "tavix: " + PrintableText(about) + ": " +
                              (words.empty() ? FailureWords(error) : PrintableText(words)) + "\n");
  };
  if (!options.directory.empty()) {
    if (const int error = CheckDirectory(dos, options.directory)) {
      fail(options.directory, error);
      return 1;
    }
    if (const auto clash = OutputClash(options)) {
      const std::string& a = options.files[clash->first];
      const std::string& b = options.files[clash->second];
      const std::string out = options.directory + "/" + OutputNameFor(a, options.mode, options.keepExt, options.to);
      const std::string hint = options.keepExt ? "" : "; --keep-ext names each output after its whole input name";
      WriteAll(streams.err, "tavix: " + PrintableText(a) + " and " + PrintableText(b) + " would both write " +
                                PrintableText(out) + "; nothing written" + hint + "\n");
      return 1;
    }
  }
  Session s(dos, options, streams);
  // What the run reads: never an output, and read only by the run itself when it is a stream.
  std::vector<bool> streamed(options.files.size());
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const std::string& file = options.files[i];
    struct stat st;
    const bool found = file == "-" ? ::fstat(streams.in, &st) == 0 : ::stat(file.c_str(), &st) == 0;
    streamed[i] = file == "-" || (found && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
    if (found && (file != "-" || S_ISREG(st.st_mode)) && options.mode != BatchOptions::kCat &&
        options.mode != BatchOptions::kInfo && options.mode != BatchOptions::kFix)
      s.inputs.push_back({st.st_dev, st.st_ino});
  }
  Progress progress(streams, options.files.size());
  std::unique_ptr<CatRun> cat;
  if (options.mode == BatchOptions::kCat) cat = std::make_unique<CatRun>(s);
  std::unique_ptr<PictureRun> pictures;
  if (options.mode == BatchOptions::kPng || options.mode == BatchOptions::kGif || options.mode == BatchOptions::kHtml ||
      options.mode == BatchOptions::kGallery) {
    pictures = std::make_unique<PictureRun>(s);
    std::string message;
    if (!pictures->Start(message)) {
      WriteAll(streams.err, "tavix: " + PrintableText(message) + "\n");
      return 1;
    }
  }
  std::unique_ptr<GalleryRun> gallery;
  if (options.mode == BatchOptions::kGallery) {
    gallery = std::make_unique<GalleryRun>(s, *pictures);
    if (const Failure failure = gallery->Start(); failure.error != 0) {
      fail(failure.about, failure.error, failure.words);
      return 1;
    }
  }
  std::size_t written = 0, failures = 0, idle = 0, reports = 0;
  bool drew = false, outFailed = false, endFailed = false;
  // --json over several files is one array of their objects.
  const bool jsonArray = options.mode == BatchOptions::kInfo && options.json && options.files.size() > 1;
  if (const std::string head = jsonArray ? "[\n" : options.header ? InfoHeader() : ""; !head.empty()) {
    if (const int error = s.out.Write(head)) {
      fail(kStandardOutput, error);
      return 1;
    }
  }
  FileRun run;
  run.session = &s;
  run.files = options.files.size();
  // The view's layout of PCBoard lines carries its colours from file to file, paced output
  // runs on one clock, and a gallery's index is of every file.
  const bool serial = (options.mode == BatchOptions::kCat && (options.viewLayout || options.baud != 0)) || gallery;
  run.jobs = serial ? 1 : options.jobs;
  run.here = [&](std::size_t i) { return static_cast<bool>(streamed[i]); };
  run.work = [&](std::size_t i) {
    const Where in{options.files[i]};
    std::string report;
    FileResult r;
    try {
      switch (options.mode) {
        case BatchOptions::kAnsi:
        case BatchOptions::kAscii:
        case BatchOptions::kTo: r.failure = ConvertFile(s, in); break;
        case BatchOptions::kCat: r.failure = cat->File(in); break;
        case BatchOptions::kInfo: r.failure.error = InfoFile(s, in, report); break;
        case BatchOptions::kFix: r.failure = FixFile(s, in, report, r.idle); break;
        case BatchOptions::kPng:
        case BatchOptions::kGif:
        case BatchOptions::kHtml: r.failure = pictures->File(in); break;
        case BatchOptions::kGallery: r.failure = gallery->File(in); break;
        case BatchOptions::kNone: break;
      }
    } catch (const std::bad_alloc&) {
      // Its output went as the stack unwound; the files after may well need less.
      r.failure = {batcherr::kOutOfMemory, ""};
    }
    if (r.failure.error == 0) r.report = std::move(report);
    r.drew = cat && cat->Drawn();
    return r;
  };
  run.begin = [&](std::size_t i) { progress.Show(i, options.files[i]); };
  run.end = [&](std::size_t i, const FileResult& done) {
    FileResult r = done;
    if (r.failure.error == 0 && !r.report.empty()) {
      // An element of the array after those before it, without its line end.
      if (jsonArray) r.report = (reports == 0 ? "" : ",\n") + r.report.substr(0, r.report.size() - 1);
      if (const int error = s.out.Write(r.report)) r.failure = {error, std::string(kStandardOutput)};
      reports += r.failure.error == 0 ? 1 : 0;
    }
    drew = drew || r.drew;
    if (r.failure.error == 0) {
      ++(r.idle ? idle : written);
      return true;
    }
    ++failures;
    progress.Clear();
    fail(!r.failure.about.empty()  ? r.failure.about
         : options.files[i] == "-" ? std::string(kStandardInput)
                                   : options.files[i],
         r.failure.error, r.failure.words);
    // Every file after would fail on it again.
    return !(outFailed = r.failure.about == kStandardOutput);
  };
  const std::size_t ended = RunFiles(run);
  if (const int error = jsonArray && !outFailed ? s.out.Write(reports == 0 ? "]\n" : "\n]\n") : 0) {
    endFailed = true;
    fail(kStandardOutput, error);
  }
  if (const int error = cat && drew && !outFailed && !PlainCat(options, streams) ? s.out.Write("\x1b[0m") : 0) {
    endFailed = true;  // after every file: no file's failure
    fail(kStandardOutput, error);
  }
  if (gallery) {
    progress.Clear();
    if (const Failure failure = gallery->Finish(); failure.error != 0) {
      endFailed = true;
      fail(failure.about, failure.error, failure.words);
    }
  }
  progress.Clear();
  if (options.files.size() > 1) {
    const std::string done = options.dryRun ? " would be written, " : " written, ";
    WriteAll(streams.err, "tavix: " + std::to_string(written) + done + std::to_string(failures) + " failed, " +
                              std::to_string(idle + options.files.size() - ended) + " skipped\n");
  }
  return failures > 0 || endFailed ? 1 : 0;
}

int WriteStandardOutput(std::string_view text) {
  batch::FdOutput out(1);
  const int error = out.Write(text);
  if (error == 0) return 0;
  batch::WriteAll(2, "tavix: " + std::string(batch::kStandardOutput) + ": " + batch::FailureWords(error) + "\n");
  return 1;
}

bool NamesStandardOutput(const std::string& path, int fd) {
  struct stat named, out;
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &out) == 0 && !S_ISREG(out.st_mode) &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

int BatchMain(const std::vector<std::string>& args, std::string_view usage) {
  BatchOptions options = ParseBatchOptions(args, [](const std::string& path) { return NamesStandardOutput(path, 1); });
  if (options.help) return WriteStandardOutput(usage);
  if (!options.error.empty()) {
    batch::WriteAll(2, "tavix: " + PrintableText(options.error) + " (try --help)\n");
    return 2;
  }
  if ((options.mode == BatchOptions::kPng || options.mode == BatchOptions::kGif) && options.directory.empty() &&
      (options.output.empty() || options.output == "-") && ::isatty(1) == 1) {
    batch::WriteAll(2, std::string("tavix: a ") + (options.mode == BatchOptions::kGif ? "GIF" : "PNG") +
                           " picture is no text for a terminal: give -o OUT or -d DIR\n");
    return 2;
  }
  if (ShowsMacroValues(options))
    if (const std::string error = UserMacroValues(options.macroValues, options.macroValues); !error.empty()) {
      batch::WriteAll(2, "tavix: " + PrintableText(error) + "\n");
      return 2;
    }
  batch::InterruptCleanup cleanup;
  PosixDos dos(PosixDos::Paths::kLinux);
  BatchStreams streams;
  streams.errIsTerminal = ::isatty(2) == 1;
  streams.outIsTerminal = ::isatty(1) == 1;
  streams.today = TodayLocal();
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') streams.spoolDir = tmp;
  try {
    return RunBatch(options, dos, streams);
  } catch (const std::bad_alloc&) {
    batch::WriteAll(2, "tavix: " + batch::FailureWords(batch::batcherr::kOutOfMemory) + "\n");
    return 1;
  }
}

}  // namespace tavix
