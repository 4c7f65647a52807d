// The pictures of a batch run: --png and --html (--gif's own steps in batch_gif.cpp).
#include <algorithm>
#include <deque>
#include <system_error>
#include <thread>

#include "batch/batch_modes.h"
#include "batch/in_order.h"
#include "batch/line_stream.h"
#include "picture/cell_rows.h"
#include "picture/html_page.h"
#include "picture/named_fonts.h"
#include "picture/png_picture.h"
#include "text/sauce_record.h"
#include "text/utf8_text.h"

namespace tavix::batch {
namespace {

// Hands the rows of a document's lines to a picture, as --cat draws them.
template <typename Picture>
class LineFeed {
 public:
  LineFeed(CellRows& cells, Picture& picture) : cells_(cells), picture_(picture) {}
  void LineData(std::string_view piece) { AppendCapped(line_, piece); }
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

// Draws the document of `input` into `picture`, stopping once the picture fails: the rows
// drawn, whether the picture took them all, and the E1 error of a failed read.
template <typename Picture>
int DrawRows(Session& s, Input& input, Picture& picture, std::uint64_t& rows, bool& taken) {
  CellRows cells(s.options.mono, s.macros);
  LineFeed<Picture> feed(cells, picture);
  LineStream stream(feed);
  const int error = input.ReadText([&](std::string_view bytes) {
    stream.Feed(bytes);
    return feed.ok;
  });
  if (error == 0 && feed.ok) stream.Finish();
  rows = feed.rows;
  taken = feed.ok;
  return error;
}

// What a picture's failure is: its error, and the output it is about (none for the input).
struct Outcome {
  int error = 0;
  std::string about;
};

// A line on standard error about `in` that fails nothing.
void Note(Session& s, const Where& in, const std::string& text) {
  s.Say("tavix: " + PrintableText(in.IsStandard() ? std::string(kStandardInput) : in.given) + ": " +
        PrintableText(text) + "\n");
}

// The rows a PNG will have and the characters they show (with `glyphs`; the pictures of a
// font that lacks nothing need not know), or the failure of reading them.
struct Census {
  Failure failed;
  std::uint64_t rows = 0;
  std::array<bool, 256> used{};
  void Mark(std::span<const std::uint8_t> cells) {
    for (std::size_t i = 0; i < cells.size(); i += 2) used[cells[i]] = true;
  }
};

// A picture that only takes note of the characters its rows show.
struct GlyphsSeen {
  Census& census;
  bool Row(const CellRow& row) { return census.Mark(row.bytes), true; }
};

// --layout=view's PCBoard lines.
Census CountLines(Session& s, Input& input, bool glyphs) {
  Census census;
  if (glyphs) {
    GlyphsSeen seen{census};
    bool taken = true;
    census.failed.error = DrawRows(s, input, seen, census.rows, taken);
    return census;
  }
  struct LineCount {
    std::uint64_t lines = 0;
    void LineData(std::string_view) {}
    void LineEnd() { ++lines; }
  } count;
  LineStream counting(count);
  census.failed.error = input.ReadText([&](std::string_view bytes) {
    counting.Feed(bytes);
    return true;
  });
  if (census.failed.error == 0) counting.Finish();
  census.rows = count.lines;
  return census;
}

// A document drawn as a caller's terminal shows it.
Census CountRows(Session& s, Input& input, const Document& doc, bool glyphs) {
  Census census;
  if (const Canvas* canvas = doc.CanvasOf()) {
    census.rows = static_cast<std::uint64_t>(canvas->Rows());
    for (int r = 0; glyphs && r < canvas->Rows(); ++r)
      for (const Cell cell : canvas->Row(r)) census.used[cell.ch] = true;
    return census;
  }
  census.failed = DrawnRows(s, input, doc, [&](std::span<const std::uint8_t> cells) {
    ++census.rows;
    if (glyphs) census.Mark(cells);
    return true;
  });
  return census;
}

// A PNG picture of `rows` rows as one file, or as pages of `perPage` rows each, written as
// the rows come, each page renamed into place once complete; only the first `most` pages
// are wanted. A failure removes the pages written before it.
class PagedPng {
 public:
  PagedPng(Session& s, const PngJob& job, std::uint64_t rows, int columns, std::uint64_t perPage, std::uint64_t most)
      : s_(s),
        job_(job),
        rows_(rows),
        columns_(columns),
        perPage_(perPage),
        pages_((rows + perPage - 1) / perPage),
        most_(std::min(most, pages_)) {
    // Pages packed whole, each on a thread of its own while the next is drawn, as many at once
    // as the threads and a bound on their memory allow; written to their files in order, one
    // at a time. The bytes are those of pages packed one after the other.
    const PngPicture::Size page = PngPicture::SizeOf(job_.font, job_.shape, std::min(perPage_, rows_), columns_);
    const std::uint64_t bytes = page.height * ((std::uint64_t{page.width} + 1) / 2 + 1);
    if (most_ > 1 && job_.threads > 1 && bytes <= PngData::kWhole)
      ahead_ = static_cast<std::size_t>(
          std::min<std::uint64_t>(job_.threads, std::max<std::uint64_t>(1, kMostAhead / bytes)));
  }
  ~PagedPng() {
    for (Packing& p : packing_)
      if (p.thread.joinable()) p.thread.join();
    if (outcome_.error != 0 || open_ || !packing_.empty()) Abandon();
  }
  PagedPng(const PagedPng&) = delete;
  PagedPng& operator=(const PagedPng&) = delete;

  std::uint64_t Pages() const { return pages_; }

  bool Row(const CellRow& row) { return Row(std::span<const std::uint8_t>(row.bytes)); }
  bool Row(std::span<const std::uint8_t> cells) {
    ++drawn_;
    if (outcome_.error != 0 || page_ == most_) return false;
    if (!open_ && !Open()) return false;
    // The last page waits for Finish, full: a row more is one the count did not see.
    if (onPage_ == RowsOf(page_)) return outcome_ = {batcherr::kChanged, ""}, false;
    if (!png_->Row(cells)) return Close(), false;
    if (++onPage_ == RowsOf(page_) && page_ + 1 < pages_) return Close();
    return true;
  }

  // After the rows, given the E1 error of their read: 0, or the failure.
  Outcome Finish(int readError) {
    if (readError != 0) outcome_ = {readError, ""};
    if (outcome_.error == 0 && page_ < most_ && (!open_ || onPage_ < RowsOf(page_)))
      outcome_ = {batcherr::kChanged, ""};
    if (outcome_.error == 0 && page_ < most_) Close();
    while (outcome_.error == 0 && !packing_.empty()) Settle();
    return outcome_;
  }

 private:
  static constexpr std::uint64_t kMostAhead = std::uint64_t{256} << 20;  // rows packed at once

  // A page drawn whole, being packed into `bytes` on its thread.
  struct Packing {
    std::uint64_t page = 0;
    std::unique_ptr<PngPicture> png;
    std::string bytes;
    bool done = false;
    std::thread thread;
  };

  std::uint64_t RowsOf(std::uint64_t page) const { return std::min(perPage_, rows_ - page * perPage_); }

  bool Open() {
    if (ahead_ > 0) {
      // Into memory, for its thread to pack.
      packing_.push_back(Packing{page_, nullptr, {}, false, {}});
      std::string& bytes = packing_.back().bytes;
      png_ = std::make_unique<PngPicture>(
          job_.font, job_.blink, RowsOf(page_),
          [&bytes](std::string_view piece) {
            bytes += piece;
            return true;
          },
          columns_, job_.shape, 1);
      open_ = true;
      onPage_ = 0;
      return true;
    }
    Destination dest;
    if (const int error = job_.open(page_ + 1, pages_, dest)) return outcome_ = {error, dest.about}, false;
    dest_ = std::move(dest);
    buffered_ = std::make_unique<Buffered>(*dest_.out);
    png_ = std::make_unique<PngPicture>(
        job_.font, job_.blink, RowsOf(page_),
        [this](std::string_view bytes) {
          buffered_->Append(bytes);
          return buffered_->failure == 0;
        },
        columns_, job_.shape, job_.threads);
    open_ = true;
    onPage_ = 0;
    return true;
  }

  // Ends the page: complete, or failed.
  bool Close() {
    if (ahead_ > 0) {
      Packing& p = packing_.back();
      p.png = std::move(png_);
      open_ = false;
      ++page_;
      try {
        p.thread = std::thread([&p] { p.done = p.png->Finish(); });
      } catch (const std::system_error&) {
        p.done = p.png->Finish();  // no thread to be had: here, then
      }
      while (outcome_.error == 0 && packing_.size() >= ahead_) Settle();
      return outcome_.error == 0;
    }
    const bool done = png_->Finish();
    buffered_->Flush();
    if (buffered_->failure != 0) {
      outcome_ = {buffered_->failure, dest_.about};
    } else if (!done) {
      outcome_ = {batcherr::kPictureFailed, ""};
    } else if (const int error = dest_.out->Finish()) {
      outcome_ = {error, dest_.about};
    }
    png_.reset();
    buffered_.reset();
    open_ = false;
    if (outcome_.error != 0) return false;
    if (dest_.about != kStandardOutput) written_.push_back(dest_.about);
    dest_ = {};
    ++page_;
    return true;
  }

  // The oldest page packed, written to its file.
  void Settle() {
    Packing& p = packing_.front();
    if (p.thread.joinable()) p.thread.join();
    Destination dest;
    if (!p.done) {
      outcome_ = {batcherr::kPictureFailed, ""};
    } else if (const int error = job_.open(p.page + 1, pages_, dest)) {
      outcome_ = {error, dest.about};
    } else {
      Buffered buffered(*dest.out);
      buffered.Append(p.bytes);
      buffered.Flush();
      if (buffered.failure != 0) {
        outcome_ = {buffered.failure, dest.about};
      } else if (const int finished = dest.out->Finish()) {
        outcome_ = {finished, dest.about};
      } else if (dest.about != kStandardOutput) {
        written_.push_back(dest.about);
      }
    }
    packing_.pop_front();
  }

  void Abandon() {
    packing_.clear();  // their threads joined before
    png_.reset();
    buffered_.reset();
    dest_ = {};  // an unfinished output removes itself
    open_ = false;
    for (const std::string& path : written_) {
      int ignored = 0;
      s_.files.DeleteFile(path, ignored);
    }
    written_.clear();
  }

  Session& s_;
  const PngJob& job_;
  std::uint64_t rows_;
  int columns_;
  std::uint64_t perPage_, pages_, most_;
  std::uint64_t page_ = 0, onPage_ = 0, drawn_ = 0;
  bool open_ = false;
  Destination dest_;
  std::unique_ptr<Buffered> buffered_;
  std::unique_ptr<PngPicture> png_;
  std::vector<std::string> written_;
  Outcome outcome_;
  std::size_t ahead_ = 0;  // pages packed at once on threads; 0 to write each as it is drawn
  std::deque<Packing> packing_;
};

std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The HTML page of a document's lines, as the view lays them out.
int WriteLinesHtml(Session& s, Input& input, HtmlPage& page) {
  std::uint64_t rows = 0;
  bool taken = true;
  return DrawRows(s, input, page, rows, taken);
}

// The cells up to the last that is not a blank in the page's own colours.
std::span<const std::uint8_t> Drawn(std::span<const std::uint8_t> cells) {
  std::size_t end = cells.size() / 2;
  while (end > 0 && cells[2 * end - 2] == ' ' && cells[2 * end - 1] == 0x07) --end;
  return cells.first(2 * end);
}

// The HTML page of a document as a caller's terminal shows it.
int WriteCanvasHtml(Session& s, Input& input, const Document& doc, HtmlPage& page) {
  return DrawnRows(s, input, doc, [&](std::span<const std::uint8_t> cells) { return page.Row(Drawn(cells)); }).error;
}

}  // namespace

Failure ViewRows(Session& s, Input& input, const RowFeed& row) {
  struct Feed {
    const RowFeed& row;
    bool Row(const CellRow& cells) { return row(cells.bytes); }
  } feed{row};
  std::uint64_t rows = 0;
  bool taken = true;
  return {DrawRows(s, input, feed, rows, taken), ""};
}

PictureRun::PictureRun(Session& s) : s_(s), threads_(SpareThreads(s.options.jobs)) {}

PictureRun::~PictureRun() = default;

bool PictureRun::Start(std::string& message) {
  if (s_.options.mode != BatchOptions::kPng && s_.options.mode != BatchOptions::kGif &&
      s_.options.mode != BatchOptions::kGallery)
    return true;
  if (s_.options.font.empty()) {
    message = DefaultFont().error;
    return DefaultFont().font.has_value();
  }
  font_ = ReadConsoleFont(s_.options.font, message);
  return font_.has_value();
}

const PictureRun::Loaded& PictureRun::DefaultFont() {
  if (!default_) {
    default_.emplace();
    default_->font = FindDefaultFont(s_.streams.fontPlaces, default_->error);
  }
  return *default_;
}

const ConsoleFont* PictureRun::BaseFont(const Where& in, const std::string& named, std::string& name,
                                        int& screenLines) {
  screenLines = 0;
  if (font_) {
    name = s_.options.font;
    return &*font_;
  }
  name = "the default font";
  if (named.empty()) return &*DefaultFont().font;
  const NamedFont* known = FontNamed(named);
  if (known == nullptr) {
    Note(s_, in, "no font \"" + named + "\" here, which its SAUCE record names; drawn in the default font");
    return &*DefaultFont().font;
  }
  if (known->file.empty()) {
    screenLines = known->screenLines;
    return &*DefaultFont().font;
  }
  const std::string path = s_.streams.consoleFonts + "/" + std::string(known->file);
  auto [it, fresh] = named_.try_emplace(path);
  if (fresh) it->second.font = ReadConsoleFont(path, it->second.error);
  if (!it->second.font) {
    Note(s_, in,
         "the font \"" + named + "\" that its SAUCE record names is drawn in the default font: " + it->second.error +
             " (Debian's console-setup-linux has it)");
    return &*DefaultFont().font;
  }
  name = std::string(known->file);
  screenLines = known->screenLines;
  return &*it->second.font;
}

Failure PictureRun::CompleteFont(const Where& in, const std::string& name, const std::array<bool, 256>& used,
                                 const ConsoleFont*& font, std::optional<ConsoleFont>& completed) {
  const std::vector<int> lacked = LackedGlyphs(*font, used);
  if (lacked.empty()) return {};
  const std::string what = "font " + name + " has no glyph for code page 437 character" +
                           (lacked.size() > 1 ? "s " : " ") + CodesText(lacked);
  const Loaded& fallback = DefaultFont();
  if (!fallback.font)
    return {batcherr::kNotDrawn, "",
            what + ", and the default font cannot lend " + (lacked.size() > 1 ? "them" : "it") + " (" + fallback.error +
                ")"};
  Note(s_, in, what + "; taken from the default font");
  completed = WithGlyphsFrom(*font, *fallback.font, lacked);
  font = &*completed;
  return {};
}

PictureLook PictureRun::LookOf(const Document& doc) const {
  const BatchOptions& o = s_.options;
  const SauceLook sauce = o.noSauceHints ? SauceLook{} : SauceLookOf(doc.Sauce());
  PictureLook look;
  look.blink = o.blinkGiven || !doc.Ice() ? o.blink : BlinkMode::kIce;
  look.nine = o.letterSpacing != 0 ? o.letterSpacing == 9 : sauce.letterSpacing == 9;
  look.legacy = o.aspect != BatchOptions::kFileAspect ? o.aspect == BatchOptions::kLegacy
                                                      : sauce.aspect == SauceLook::kLegacyAspect;
  look.font = sauce.font;
  return look;
}

Failure PictureRun::Prepare(const Where& in, Input& input, const Document& doc, Prepared& p) {
  p.look = LookOf(doc);
  p.canvas = doc.CanvasOf() != nullptr || !s_.options.viewLayout;
  p.columns = p.canvas ? DrawnWidth(doc) : CellRow::kCols;
  // The font first, for it may lack glyphs that the document's cells show.
  std::string name;
  int screenLines = 0;
  p.base = BaseFont(in, p.look.font, name, screenLines);
  const bool glyphs = p.base->LacksAny();
  Census census = p.canvas ? CountRows(s_, input, doc, glyphs) : CountLines(s_, input, glyphs);
  if (census.failed.error != 0) return census.failed;
  p.rows = census.rows;
  const ConsoleFont* font = p.base;
  if (Failure failed = CompleteFont(in, name, census.used, font, p.completed); failed.error != 0) return failed;
  p.shape = ShapeFor(p.Font(), p.look.nine, p.look.legacy, screenLines);
  return {};
}

Failure PictureRun::WritePng(const Prepared& p, Input& input, const Document& doc, const PngJob& job, bool pages,
                             std::uint64_t most, const std::string& hint, std::uint64_t& written) {
  written = 0;
  if (p.rows == 0) return {batcherr::kEmptyPicture, ""};
  const std::uint64_t perPage =
      job.perPage != 0 ? job.perPage : PngPicture::LinesPerPage(job.font, job.shape, p.rows, p.columns);
  if (perPage == 0) return {batcherr::kTooTall, ""};
  if (perPage < p.rows && !pages)
    return {batcherr::kTooTall, "",
            "the picture would be " + Grouped(PngPicture::SizeOf(job.font, job.shape, p.rows, p.columns).height) +
                " pixels high, more than the " + Grouped(PngPicture::kMostReadable) +
                " that most readers take; nothing written (" + hint + ")"};
  PagedPng png(s_, job, p.rows, p.columns, perPage, most);
  int error = 0;
  if (p.canvas) {
    error = DrawnRows(s_, input, doc, [&](std::span<const std::uint8_t> cells) { return png.Row(cells); }).error;
  } else {
    std::uint64_t drawn = 0;
    bool taken = true;
    error = DrawRows(s_, input, png, drawn, taken);
  }
  const Outcome outcome = png.Finish(error);
  if (input.SpoolFailed()) return {outcome.error, s_.streams.spoolDir};
  if (outcome.error == 0) written = png.Pages();
  return {outcome.error, outcome.about};
}

Failure PictureRun::WriteHtml(const Where& in, Input& input, const Document& doc, Destination& dest,
                              std::string_view header) {
  const PictureLook look = LookOf(doc);
  Buffered buffered(*dest.out);
  HtmlPage page(
      in.IsStandard() ? "standard input" : PrintableText(in.Base()), look.blink,
      [&](std::string_view bytes) {
        buffered.Append(bytes);
        return buffered.failure == 0;
      },
      header);
  const bool canvas = doc.CanvasOf() != nullptr || !s_.options.viewLayout;
  if (const int error = canvas ? WriteCanvasHtml(s_, input, doc, page) : WriteLinesHtml(s_, input, page))
    return {error, input.SpoolFailed() ? s_.streams.spoolDir : ""};
  page.Finish();
  buffered.Flush();
  if (buffered.failure != 0) return {buffered.failure, dest.about};
  if (const int error = dest.out->Finish()) return {error, dest.about};
  return {};
}

std::string PageName(const std::string& path, std::uint64_t page) {
  const std::size_t base = path.rfind('/') + 1, dot = path.rfind('.');
  const std::size_t at = dot != std::string::npos && dot > base ? dot : path.size();
  return path.substr(0, at) + "-" + std::to_string(page) + path.substr(at);
}

Failure PictureRun::File(const Where& in) {
  const BatchOptions& o = s_.options;
  Input input(s_, in);
  TextShape shape;
  if (const int error = input.Open()) return {error, ""};
  if (const int error = input.Shape(shape)) return {error, input.SpoolFailed() ? s_.streams.spoolDir : ""};
  Document doc;
  if (Failure failed = ReadDocument(s_, input, doc); failed.error != 0) return failed;
  if (o.mode == BatchOptions::kHtml) {
    Destination dest;
    if (const int error = OpenOutput(s_, in, dest)) return {error, dest.about};
    return WriteHtml(in, input, doc, dest);
  }
  if (o.mode == BatchOptions::kGif) return Gif(in, input, doc, LookOf(doc));
  Prepared p;
  if (Failure failed = Prepare(in, input, doc, p); failed.error != 0) return failed;
  PngShape pngShape = p.shape;
  pngShape.scale = o.scale;
  pngShape.thumbnailWidth = static_cast<std::uint32_t>(o.thumbnail);
  const std::string path = OutputPathFor(s_, in);
  PngJob job{p.Font(), pngShape, p.look.blink, [&](std::uint64_t page, std::uint64_t pages, Destination& dest) {
               return pages == 1 ? OpenOutput(s_, in, dest) : OpenFileAt(s_, PageName(path, page), o.force, dest);
             }};
  job.threads = threads_;
  const std::string hint = path.empty() ? "-o OUT --pages writes it as pages OUT-1.png, OUT-2.png, ..."
                                        : "--pages writes it as pages " + PrintableText(PageName(path, 1)) + ", " +
                                              PrintableText(PageName(path, 2)) + ", ...";
  std::uint64_t written = 0;
  return WritePng(p, input, doc, job, o.pages, UINT64_MAX, hint, written);
}

}  // namespace tavix::batch
