#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "batch/batch_modes.h"
#include "batch/line_stream.h"
#include "picture/cell_rows.h"
#include "picture/html_page.h"
#include "picture/png_picture.h"

namespace tavix::batch {
namespace {

// An unnamed file in `dir`, gone once closed whatever happens; -1 and errno when none can be made.
int OpenSpool(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = dir + "/tavix-spool-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

// The document of a picture: a file opened through the DOS layer, or standard input ("-").
// A PNG reads it twice, since its height comes first; standard input that cannot be read
// again is kept in a spool file on the first read.
class PictureInput {
 public:
  PictureInput(Session& s, Where in) : s_(s), in_(std::move(in)) {}
  ~PictureInput() {
    if (handle_ != 0) s_.dos.Close(static_cast<std::uint16_t>(handle_));
    if (spool_ >= 0) ::close(spool_);
  }
  PictureInput(const PictureInput&) = delete;
  PictureInput& operator=(const PictureInput&) = delete;

  // 0 or the E1 error.
  int Open() {
    if (in_.given != "-") {
      int error = 0;
      s_.files.OpenFile(in_.given, 0, 2, handle_, error);
      if (error != 0) handle_ = 0;
      return error;
    }
    fd_ = s_.streams.in;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) start_ = ::lseek(fd_, 0, SEEK_CUR);
    return 0;
  }

  // Reads the document from its start through `feed` (false stops); with `again`, so that
  // it can be read once more. 0 or the E1 error.
  template <typename Feed>
  int Read(Feed feed, bool again) {
    if (handle_ != 0) {
      std::uint64_t at = 0;
      const int error = E1Of(s_.dos, s_.dos.Seek(static_cast<std::uint16_t>(handle_), 0, 0, at));
      return error != 0 ? error : ReadThrough(s_.dos, handle_, feed);
    }
    if (spool_ >= 0) return ReadFd(spool_, 0, feed, -1);
    if (again && start_ < 0) {
      spool_ = OpenSpool(s_.streams.spoolDir);
      if (spool_ < 0) return E1OfErrno(errno);
      return ReadFd(fd_, -1, feed, spool_);
    }
    return ReadFd(fd_, start_, feed, -1);
  }

 private:
  // Reads `fd` from `from` (-1: where it is) to its end, copying what it reads to `copy`
  // unless that is -1.
  template <typename Feed>
  static int ReadFd(int fd, off_t from, Feed& feed, int copy) {
    if (from >= 0 && ::lseek(fd, from, SEEK_SET) < 0) return E1OfErrno(errno);
    std::vector<char> block(kBlock + kReadSlack);
    for (;;) {
      const ssize_t got = ::read(fd, block.data(), kBlock);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return E1OfErrno(errno);
      if (got == 0) return 0;
      const std::string_view bytes(block.data(), static_cast<std::size_t>(got));
      if (copy >= 0 && !WriteAll(copy, bytes)) return E1OfErrno(errno);
      if (!feed(bytes)) return 0;
    }
  }

  Session& s_;
  Where in_;
  int handle_ = 0;
  int fd_ = -1;
  off_t start_ = -1;  // where standard input started, when it can be read again
  int spool_ = -1;
};

struct LineCount {
  std::uint64_t lines = 0;
  void LineData(std::string_view) {}
  void LineEnd() { ++lines; }
};

// Hands the rows of a document's lines to a picture, as --cat draws them.
template <typename Picture>
class RowFeed {
 public:
  RowFeed(CellRows& cells, Picture& picture) : cells_(cells), picture_(picture) {}
  void LineData(std::string_view piece) {
    if (line_.size() < kCatLineCap) line_.append(piece.substr(0, kCatLineCap - line_.size()));
  }
  void LineEnd() {
    ++rows;
    if (ok) ok = picture_.Row(cells_.Draw(std::move(line_)));
    line_.clear();
  }
  std::uint64_t rows = 0;
  bool ok = true;

 private:
  CellRows& cells_;
  Picture& picture_;
  std::string line_;
};

// Draws the document of `input` into `picture`, stopping once the picture fails. The rows
// drawn, or the E1 error of a failed read.
template <typename Picture>
int DrawRows(Session& s, PictureInput& input, Picture& picture, std::uint64_t& rows) {
  CellRows cells(s.dos, s.options.mono, s.streams.today);
  RowFeed<Picture> feed(cells, picture);
  LineStream stream(feed);
  const int error = input.Read(
      [&](std::string_view bytes) {
        stream.Feed(bytes);
        return feed.ok;
      },
      false);
  if (error == 0 && feed.ok) stream.Finish();
  rows = feed.rows;
  return error;
}

int WritePng(Session& s, const ConsoleFont& font, PictureInput& input, Output& out) {
  LineCount count;
  LineStream counting(count);
  int error = input.Read(
      [&](std::string_view bytes) {
        counting.Feed(bytes);
        return true;
      },
      true);
  if (error != 0) return error;
  counting.Finish();
  if (count.lines == 0) return picerr::kEmpty;
  if (count.lines > PngPicture::MostLines(font)) return picerr::kTooTall;
  Buffered buffered(out);
  PngPicture png(font, s.options.blink, count.lines, [&](std::string_view bytes) {
    buffered.Append(bytes);
    return buffered.failure == 0;
  });
  std::uint64_t rows = 0;
  error = DrawRows(s, input, png, rows);
  if (error != 0) return error;
  if (rows != count.lines) return picerr::kChanged;
  const bool done = png.Finish();
  buffered.Flush();
  if (buffered.failure != 0) return buffered.failure;
  return done ? 0 : picerr::kFailed;
}

int WriteHtml(Session& s, const Where& in, PictureInput& input, Output& out) {
  Buffered buffered(out);
  HtmlPage page(in.given == "-" ? "standard input" : Printable(in.Base()), s.options.blink, [&](std::string_view bytes) {
    buffered.Append(bytes);
    return buffered.failure == 0;
  });
  std::uint64_t rows = 0;
  const int error = DrawRows(s, input, page, rows);
  if (error != 0) return error;
  page.Finish();
  buffered.Flush();
  return buffered.failure;
}

}  // namespace

PictureRun::PictureRun(Session& s) : s_(s) {}

PictureRun::~PictureRun() = default;

bool PictureRun::Start(std::string& message) {
  if (s_.options.mode != BatchOptions::kPng) return true;
  font_ = s_.options.font.empty() ? FindDefaultFont(s_.streams.fontPlaces, message)
                                  : ReadConsoleFont(s_.options.font, message);
  return font_.has_value();
}

int PictureRun::File(const Where& in) {
  PictureInput input(s_, in);
  int error = input.Open();
  if (error != 0) return error;
  const std::unique_ptr<Output> out =
      s_.options.output == "-" ? std::make_unique<FdOutput>(s_.streams.out) : OpenOutput(s_, in, error);
  if (!out) return error;
  error = s_.options.mode == BatchOptions::kPng ? WritePng(s_, *font_, input, *out) : WriteHtml(s_, in, input, *out);
  if (error == 0) error = out->Finish();
  return error;  // a failed output is removed as `out` goes
}

}  // namespace tavix::batch
