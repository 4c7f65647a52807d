#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_io.h"
#include "batch/cat_render.h"
#include "batch/gallery_manifest.h"
#include "console/file_services.h"
#include "document/document.h"
#include "export/repairs.h"
#include "picture/console_font.h"
#include "picture/png_picture.h"
#include "text/line_ends.h"

namespace tavix::batch {

// Which file it is: device and inode.
using FileKey = std::pair<std::uint64_t, std::uint64_t>;

// What every file of a run shares.
struct Session {
  Session(Dos& d, const BatchOptions& o, const BatchStreams& s);
  Dos& dos;
  FileServices files;
  const BatchOptions& options;
  const BatchStreams& streams;
  // What a PCBoard file's macros become: the view's values (or those given) where a mode
  // draws what the view shows; kept, shown or removed as --macros says in a conversion.
  MacroRules macros;
  StreamOutput out, err;  // where a file's standard output and messages go
  // A line on standard error, clearing the progress line first.
  void Say(const std::string& line) { err.Write((streams.errIsTerminal ? "\r\x1b[K" : "") + line); }
  // What no output may replace, --force or not: the run's inputs, and the outputs it wrote.
  std::vector<FileKey> inputs, written;
};

// Converts a whole file into `out` (mode kExportAnsi or kExportAscii). `read` hands each
// block of the file in turn to the feed it gets (at most kBlock bytes, readable kReadSlack
// bytes past their end) until the file ends or the feed returns false, and returns 0 or the
// E1 error of a failed read. Macros are kept as they stand (in one pass, in constant memory)
// unless `macros` says otherwise. 0 or the E1 error of the failure.
using BlockFeed = std::function<bool(std::string_view)>;
int ConvertBlocks(Output& out, int mode, const std::function<int(const BlockFeed&)>& read,
                  const MacroRules& macros = MacroRules::Kept());

// How one input failed: an E1 error (or a batch failure), and what it is about when that is
// not the input itself (an output file, standard output).
struct Failure {
  Failure() = default;
  Failure(int e, std::string a = "", std::string w = "") : error(e), about(std::move(a)), words(std::move(w)) {}
  int error = 0;
  std::string about;
  std::string words;  // what to say instead of the error's own words, when not empty
};

// What a display file holds besides its lines, found before they are read: where its text
// ends (a SAUCE record may follow it) and how its lines end.
struct TextShape {
  std::uint64_t length = 0;      // the whole input
  std::uint64_t textLength = 0;  // the bytes before a SAUCE record's mark, or all
  bool lfLines = false;          // every line ends with LF alone
  std::string sauce;             // the mark, comment block and record; empty without
  LineEndCount ends;             // the text's line ends: all of them with a census, else a start
};

// An input of the run: a file through the DOS layer, standard input for "-", or a FIFO or a
// device named, read as a stream. Its shape is found first; then its text is read from start
// to end as often as a mode needs (a PNG must know its height first), a stream that cannot be
// read again from a copy of it in an unnamed file in the run's spool directory.
class Input {
 public:
  Input(Session& s, const Where& in) : s_(s), in_(in) {}
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // 0 or the E1 error; a directory fails as one.
  int Open();
  // Reads what the shape needs: a file's end and as much of its start as tells how its lines
  // end (all of it with `census`, or its first `most` bytes); a stream all of it. 0 or the E1
  // error.
  int Shape(TextShape& shape, bool census = false, std::uint64_t most = UINT64_MAX);
  // The text, every block in turn to `feed` (at most kBlock bytes, readable kReadSlack bytes
  // past their end), LF lines with each LF given as CR LF, until the text ends or `feed`
  // returns false. After Shape, as often as wanted. 0 or the E1 error of a failed read.
  int ReadText(const BlockFeed& feed);
  // Every byte from the start, the record too, as ReadText gives the text.
  int ReadRaw(const BlockFeed& feed);
  // The whole input at once, after Shape: a large file mapped, a stream read into memory.
  int ReadWhole(FileBytes& bytes);
  // Whether it is read as a stream: standard input, a FIFO or a device.
  bool IsStream() const { return in_.IsStandard() || stream_ >= 0; }
  // Whether Shape failed for want of its copy, so that the spool directory is to blame.
  bool SpoolFailed() const { return spoolFailed_; }

 private:
  int StreamFd() const { return stream_ >= 0 ? stream_ : s_.streams.in; }
  // Reads `fd` to its end; a copy goes to `copy` unless that is -1.
  static int ReadDescriptor(int fd, const BlockFeed& feed, int copy);

  Session& s_;
  const Where& in_;
  TextShape shape_;
  int handle_ = 0;
  long long start_ = -1;  // where the stream started, when it can be read there again
  int spool_ = -1;
  int stream_ = -1;  // a named stream's own descriptor
  bool spoolFailed_ = false;
};

// The document of an input after its Shape, read as the view reads it: its dialect found from
// all of it (or --from's), drawn as a canvas where it is neither a PCBoard file without raw
// ANSI sequences nor plain text, which DrawnRows draws line by line; `scan` bytes of it, at
// most, are read for the dialect; its macros as `macros` says (by default as the run's do).
// The failure of the read, or the reason it cannot be drawn.
Failure ReadDocument(Session& s, Input& input, Document& doc, bool draw = true, std::uint64_t scan = kDialectScan,
                     const MacroRules* macros = nullptr);

// Each row of a document as a caller's terminal shows it (cells of character and attribute,
// two bytes each, DrawnWidth of them), until `row` returns false: a canvas's rows, or the
// lines of a PCBoard file without ANSI sequences or of plain text drawn as they are read.
using RowFeed = std::function<bool(std::span<const std::uint8_t>)>;
Failure DrawnRows(Session& s, Input& input, const Document& doc, const RowFeed& row,
                  const MacroRules* macros = nullptr);
int DrawnWidth(const Document& doc);
// Row `row` of a canvas as DrawnRows hands it on, kept in `room` where it differs from the
// canvas's (in mono).
std::span<const std::uint8_t> DrawnRow(const Canvas& canvas, int row, bool mono, std::vector<std::uint8_t>& room);

// --layout=view's rows: each line of `input` as the view lays it out, 80 cells (character and
// attribute), until `row` returns false. The failure of the read.
Failure ViewRows(Session& s, Input& input, const RowFeed& row);

// A document's whole canvas: its own, or its lines drawn into `canvas` as a caller's terminal
// shows them (DrawnRows, with `macros`; with --layout=view as the view lays them out), `whole`
// pointing to the one it is. Lines drawn stop after the first one past `most` rows: enough to
// tell that there are too many.
Failure WholeCanvas(Session& s, Input& input, const Document& doc, Canvas& canvas, const Canvas*& whole,
                    int most = Canvas::kMaxRows, const MacroRules* macros = nullptr);

// Opens a named file for reading; 0 or the E1 error, a directory failing as one, and what
// the DOS layer cannot see (a FIFO, a device, a loop of links) as what it is.
int OpenForReading(Session& s, const Where& in, int& handle);

// Each returns 0 or the E1 error of the failure; reports go to `report`.
// --ansi, --ascii and --to: a PCBoard file's lines as the A and T commands write them (for
// --ansi and --ascii), else its canvas in the dialect asked for.
Failure ConvertFile(Session& s, const Where& in);
int InfoFile(Session& s, const Where& in, std::string& report);
// The line of column names that --header puts above --info's tab-separated lines.
std::string InfoHeader();
// A repair that had nothing to do sets `idle`.
Failure FixFile(Session& s, const Where& in, std::string& report, bool& idle);

// Draws files one after another, the colour and macro states running on from file to file.
// Whether --cat writes its characters alone: --color=never, or auto without a terminal.
bool PlainCat(const BatchOptions& options, const BatchStreams& streams);

class CatRun {
 public:
  explicit CatRun(Session& s);
  Failure File(const Where& in);
  bool Drawn() const { return drawn_; }

 private:
  // --baud: each row written once the bytes that drew it have come, spread over their time.
  Failure Paced(Input& input, const Document& doc);
  // A tall canvas's rows, drawn in pieces on threads.
  Failure Rows(const Canvas& canvas);

  Session& s_;
  CatRenderer renderer_;
  unsigned threads_;
  bool drawn_ = false;
  std::optional<std::chrono::nanoseconds> paced_;  // when the next file's bytes start to come
};

// Where the output for an input goes, and what a failure of it is about.
struct Destination {
  std::unique_ptr<Output> out;
  std::string about;  // standard output, or the file's path
};

// How a document is to be pictured: as its SAUCE record asks (unless --no-sauce-hints), the
// options over it.
struct PictureLook {
  BlinkMode blink = BlinkMode::kTerminal;
  bool nine = false;
  bool legacy = false;
  std::string font;  // the font the record names
};

// What a PNG is drawn in, and where its pages go: page `page` of `pages` (from 1) opened into
// `dest`, 0 or the E1 error.
using PageOpener = std::function<int(std::uint64_t page, std::uint64_t pages, Destination& dest)>;
struct PngJob {
  const ConsoleFont& font;
  PngShape shape;
  BlinkMode blink;
  PageOpener open;
  std::uint64_t perPage = 0;  // the rows of a page, 0 for as many as fit
  unsigned threads = 1;       // that a tall page's compression may take
};

// The name of page `page` of a picture written as pages to `path`: "-N" before the extension
// of its base name (art.png, art-1.png; out/ART.PNG, out/ART-1.PNG; art, art-1).
std::string PageName(const std::string& path, std::uint64_t page);

// Draws files as PNG pictures (--png), GIF animations (--gif) or HTML pages (--html), one
// output for each (or the pages of a tall PNG), each file from the colours and paging states
// of a load, as its SAUCE record asks unless the options say otherwise. The gallery draws
// through it too.
class PictureRun {
 public:
  explicit PictureRun(Session& s);
  ~PictureRun();
  // Gets the font of --png, --gif and --gallery (--font's, or the default); false, with a
  // message, when there is none to be had.
  bool Start(std::string& message);
  Failure File(const Where& in);

  // A document ready for its PNG: how it looks, its font with the glyphs it lacked lent,
  // its shape in that font, and its rows of cells.
  struct Prepared {
    PictureLook look;
    const ConsoleFont* base = nullptr;
    std::optional<ConsoleFont> completed;
    PngShape shape;
    std::uint64_t rows = 0;
    int columns = 0;
    bool canvas = false;  // drawn as a caller's terminal shows it, not by the view's layout
    const ConsoleFont& Font() const { return completed ? *completed : *base; }
  };
  PictureLook LookOf(const Document& doc) const;
  Failure Prepare(const Where& in, Input& input, const Document& doc, Prepared& p);
  // The PNG of a prepared document, as one file or, with `pages`, as pages where it is taller
  // than PngPicture::kMostReadable; only the first `most` pages. `hint` names the pages in
  // the refusal of a picture too tall without `pages`. `written` gets the pages there are.
  Failure WritePng(const Prepared& p, Input& input, const Document& doc, const PngJob& job, bool pages,
                   std::uint64_t most, const std::string& hint, std::uint64_t& written);
  // The HTML page of a document into `out`, `header` (HTML) before its picture.
  Failure WriteHtml(const Where& in, Input& input, const Document& doc, Destination& dest,
                    std::string_view header = {});

 private:
  // A font read once in the run, or why it could not be.
  struct Loaded {
    std::optional<ConsoleFont> font;
    std::string error;
  };
  // --font's, else the font the record names where there is one, else the default: noted
  // on standard error when the record's cannot be had. `screenLines` is its screen's.
  const ConsoleFont* BaseFont(const Where& in, const std::string& named, std::string& name, int& screenLines);
  // The default font, read the first time it is needed.
  const Loaded& DefaultFont();
  // `font` (named `name` in messages) with the glyphs it lacks of those `used` marks taken
  // from the default font into `completed`, said on standard error; the failure when the
  // default font cannot lend them.
  Failure CompleteFont(const Where& in, const std::string& name, const std::array<bool, 256>& used,
                       const ConsoleFont*& font, std::optional<ConsoleFont>& completed);
  // --gif's picture of a document read from `input` (batch_gif.cpp).
  Failure Gif(const Where& in, Input& input, const Document& doc, const PictureLook& look);

  Session& s_;
  std::optional<ConsoleFont> font_;  // --font's
  std::optional<Loaded> default_;
  std::map<std::string, Loaded> named_;  // the console fonts the records have named, by file
  unsigned threads_;                     // that a tall PNG's compression may take
};

// --gallery DIR: for each file its page, PNG, thumbnail and original in a folder of its own
// in DIR, and at the end the index of them all, each written as the other modes write files.
// DIR's manifest says what each was made from: a file whose bytes, and the options, are as
// they were is not drawn again, and what was made of a file no longer named is removed.
class GalleryRun {
 public:
  GalleryRun(Session& s, PictureRun& pictures);
  ~GalleryRun();
  // Finds DIR or makes it, and reads its manifest: a folder with files but no manifest is
  // refused without --force.
  Failure Start();
  Failure File(const Where& in);
  // The index pages and the manifest, and what is left of files no longer in the gallery
  // removed.
  Failure Finish();
  // How many files this run drew, not finding them as they were.
  std::size_t Drawn() const { return drawn_; }

 private:
  std::string At(std::string_view relative) const;
  std::string Settings() const;
  int ReadFile(const std::string& path, std::string& text);
  // Writes `text` to `path` unless it holds it already; 0 or the E1 error, about `about`.
  int WriteFile(const std::string& path, std::string_view text, std::string& about);
  bool OutputsThere(const GalleryEntry& entry) const;
  // What the gallery holds of `key`, its PNG of `pictures` pages; with `keep`, only those of
  // its pages that a PNG of `keep` pages does not have.
  void Remove(const std::string& key, std::uint64_t pictures, std::uint64_t keep);
  std::string NewKey(std::string_view name);
  Failure Draw(const Where& in, Input& input, GalleryEntry& entry, std::uint64_t& pictures);

  Session& s_;
  PictureRun& pictures_;
  std::string dir_;
  GalleryManifest old_;
  bool sameSettings_ = false;
  std::map<std::string, const GalleryManifest::File*> oldByPath_;
  std::set<std::string> taken_;  // the keys in use, folded to lower case
  std::set<std::string> done_;   // the paths of this run
  std::vector<GalleryManifest::File> files_;
  std::size_t drawn_ = 0;
};

// Opens the output for `in` as the options say: standard output, -o's file, or a file in
// -d's directory named after `in`, created new (or, with --force, replacing the old one once
// complete), removed as it goes unless finished. 0 or the E1 error.
int OpenOutput(Session& s, const Where& in, Destination& dest);
// The file OpenOutput writes for `in`; empty for standard output.
std::string OutputPathFor(const Session& s, const Where& in);
// Opens the file `path` as OpenOutput opens one: new, or with `replace` replacing the old one
// once complete. 0 or the E1 error.
int OpenFileAt(Session& s, const std::string& path, bool replace, Destination& dest);

// Whether the folder that a new file beside `path` goes into (the folder of the file a link
// there leads to) refuses new files: 0, or the E1 error, with the folder's name in `folder`.
int FolderRefuses(const std::string& path, std::string& folder);
// Says on standard error when the new file of an interrupted run is left beside `path`.
void NoteLeftover(Session& s, const std::string& path);

// Reads an open file to its end in blocks through `feed`, which returns false to stop. Each
// block may be read kReadSlack bytes past its end.
inline constexpr std::size_t kReadSlack = 16;
// 0 or the E1 error of a failed read. The handle stays open.
template <typename Feed>
int ReadThrough(Dos& dos, int handle, Feed feed);
// The same, and the handle is closed.
template <typename Feed>
int ReadAll(Dos& dos, int handle, Feed feed) {
  const int error = ReadThrough(dos, handle, feed);
  dos.Close(static_cast<std::uint16_t>(handle));
  return error;
}

// Opens a file for reading and reads how it ends, as the panel does; kNotRegular for what
// is no file that can be read from its end.
int ReadEndingOf(Session& s, const Where& in, FileEnding& ending, int& handle);

}  // namespace tavix::batch

#include <vector>

namespace tavix::batch {

template <typename Feed>
int ReadThrough(Dos& dos, int handle, Feed feed) {
  // The slack lets the scans read whole blocks past a read's end.
  std::vector<char> block(kBlock + kReadSlack);
  int error = 0;
  for (;;) {
    std::uint32_t got = 0;
    const int result = dos.Read(static_cast<std::uint16_t>(handle), block.data(), kBlock, got);
    error = E1Of(dos, result);
    if (error != 0 || got == 0) break;
    if (!feed(std::string_view(block.data(), got))) break;
  }
  return error;
}

}  // namespace tavix::batch
