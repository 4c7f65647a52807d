// --gallery: a static site of pictured files, made again only where a file's bytes changed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "batch/batch_modes.h"
#include "batch/gallery_manifest.h"
#include "export/sauce.h"
#include "picture/html_page.h"
#include "text/cp437.h"
#include "text/sauce_record.h"
#include "text/utf8_text.h"

namespace tavix::batch {
namespace {

// A thumbnail's width where --thumbnail does not say.
constexpr std::uint32_t kThumbnailWidth = 232;

// Converts byte by byte. The cast to an unsigned byte keeps codes from 0x80 up from turning
// negative where char is signed.
std::string Utf8Of(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  return out;
}

// Whether `path` is a folder itself, not a link to one: what the gallery writes into.
bool RealFolder(const std::string& path) {
  // lstat looks at the link itself, where stat would follow it and report the folder it leads to.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a folder of the gallery, or finds it there; 0 or the E1 error.
int MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  // Something of that name is there already. A folder is taken as it is, but a file or a link,
  // even one to a folder, gives kNotDirectory.
  if (errno != EEXIST) return E1OfErrno(errno);
  return RealFolder(path) ? 0 : batcherr::kNotDirectory;
}

// Lowers ASCII letters alone and leaves other bytes as they are, so UTF-8 passes through whole.
// Keys are compared in this form, so two of them can't differ by ASCII case alone.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A file's name made into a key: what is not printable UTF-8, or would trouble a file system
// or a URL path however escaped, as "_", and a leading "." too.
std::string KeyOf(std::string_view name) {
  std::string key;
  // The name is judged as a whole: if PrintableText would change it anywhere, every byte from 0x80
  // up becomes "_", the well-formed characters' bytes too.
  const bool printable = PrintableText(name) == name;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    const bool bad = (!printable && b >= 0x80) || b < 32 || b == 127 ||
                     std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos;
    key += bad ? '_' : c;
  }
  // The empty name is dealt with first, so that key[0] below is a real character. A name of ".."
  // ends as "_.".
  if (key.empty()) key = "_";
  if (key[0] == '.') key[0] = '_';
  return key;
}

// `key` with "~N" before its extension.
std::string Numbered(const std::string& key, int n) {
  // "logo.ans" with 2 gives "logo~2.ans". A key with no dot, or with its only dot in front, gets
  // the number at its end.
  const std::size_t dot = key.rfind('.');
  const std::size_t at = dot != std::string::npos && dot > 0 ? dot : key.size();
  return key.substr(0, at) + "~" + std::to_string(n) + key.substr(at);
}

}  // namespace

GalleryRun::GalleryRun(Session& s, PictureRun& pictures) : s_(s), pictures_(pictures) {}

GalleryRun::~GalleryRun() = default;

// Needs dir_, so it is of use only once Start has set it.
std::string GalleryRun::At(std::string_view relative) const { return dir_ + "/" + std::string(relative); }

namespace {

// The values given for macros, which change what a picture shows.
std::string MacroSettings(const BatchOptions& o) {
  // The length before a value keeps different settings from giving the same text. A="1 B=1:2"
  // gives " A=7:1 B=1:2", while A="1" with B="2" gives " A=1:1 B=1:2".
  std::string text;
  for (const auto& [name, value] : o.macroValues) text += " " + name + "=" + std::to_string(value.size()) + ":" + value;
  return text;
}

}  // namespace

// The manifest keeps this text and Start compares it whole, so a difference anywhere has File draw
// every file again. An option that changes the output must therefore be in it, or old pictures
// would be kept as current.
std::string GalleryRun::Settings() const {
  const BatchOptions& o = s_.options;
  std::string from = o.from ? std::string(InfoOf(*o.from).name) : "";
  return std::string("tavix ") + TAVIX_VERSION_TEXT + " font=" + o.font + " mono=" + std::to_string(o.mono) +
         " blink=" + std::to_string(static_cast<int>(o.blink)) + (o.blinkGiven ? "!" : "") + " from=" + from +
         " layout=" + (o.viewLayout ? "view" : "terminal") + " letters=" + std::to_string(o.letterSpacing) +
         " aspect=" + std::to_string(static_cast<int>(o.aspect)) + " hints=" + std::to_string(!o.noSauceHints) +
         " scale=" + std::to_string(o.scale) + " thumbnail=" + std::to_string(o.thumbnail) + MacroSettings(o);
}

// Must run before File and Finish: it sets the folder and loads the old manifest's entries and
// keys, which both of them work from.
Failure GalleryRun::Start() {
  dir_ = s_.options.gallery;
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
  struct stat st;
  if (::stat(dir_.c_str(), &st) != 0) {
    // A missing folder is made, but not its parents: mkdir fails if those are missing too, and
    // that error is returned.
    if (errno != ENOENT || ::mkdir(dir_.c_str(), 0777) != 0) return {E1OfErrno(errno), dir_};
  } else if (!S_ISDIR(st.st_mode)) {
    return {batcherr::kNotDirectory, dir_};
  }
  std::string text;
  const int read = ReadFile(At(kGalleryManifest), text);
  std::optional<GalleryManifest> old;
  if (read == 0) old = ParseManifest(text);
  // A manifest that isn't there just means a new gallery. Any other read error stops the run, with
  // --force as well.
  if (read != 0 && !IsFailure(read, ENOENT, doserr::kFileNotFound) && read != doserr::kPathNotFound)
    return {read, At(kGalleryManifest)};
  // Without --force the folder must hold a manifest that parses, or be empty. With it old_ keeps
  // no entries from an unreadable manifest, so Finish has none of its files to remove.
  if (!old && !s_.options.force) {
    if (read == 0)
      return {batcherr::kNotGallery, At(kGalleryManifest),
              "is no manifest of a gallery of tavix; nothing written (--force makes the gallery anew)"};
    std::error_code ec;
    if (!std::filesystem::is_empty(dir_, ec) || ec)
      return {batcherr::kNotGallery, dir_,
              "holds files but no gallery of tavix; nothing written (give a new or empty folder, or --force to "
              "write into it)"};
  }
  // oldByPath_ gets pointers into old_.files, so it is filled after the move, and old_.files must
  // not grow or be replaced from here on.
  if (old) old_ = std::move(*old);
  sameSettings_ = old_.settings == Settings();
  for (const GalleryManifest::File& f : old_.files) {
    oldByPath_.emplace(f.path, &f);
    // Old keys count as taken from the start, so a new file can't get the folder of an old entry,
    // even one that this run will drop.
    taken_.insert(Folded(f.entry.key));
  }
  if (const int error = MakeFolder(At("files"))) return {error, At("files")};
  return {};
}

// Returns 0 or the error. After an error part way, text may hold the bytes read so far, so callers
// look at the result first.
int GalleryRun::ReadFile(const std::string& path, std::string& text) {
  text.clear();
  int handle = 0;
  if (const int error = OpenForReading(s_, Where{path}, handle)) return error;
  return ReadAll(s_.dos, handle, [&](std::string_view bytes) {
    text.append(bytes);
    return true;
  });
}

int GalleryRun::WriteFile(const std::string& path, std::string_view text, std::string& about) {
  about = path;
  std::string now;
  // A file that already holds this text is left untouched. If it can't be read, for whatever
  // reason, it is written.
  if (ReadFile(path, now) == 0 && now == text) return 0;
  Destination dest;
  if (const int error = OpenFileAt(s_, path, true, dest)) return about = dest.about, error;
  if (const int error = dest.out->Write(text)) return error;
  return dest.out->Finish();
}

// Tells whether the outputs exist, not whether their contents are still right. The pictures' names
// are made from the page number and the page count, so the entry's own count is needed to find
// them.
bool GalleryRun::OutputsThere(const GalleryEntry& e) const {
  struct stat st;
  std::vector<std::string> paths = {GalleryPagePath(e.key), GalleryThumbnailPath(e.key), GalleryOriginalPath(e.key)};
  for (std::uint64_t p = 1; p <= e.pictures; ++p) paths.push_back(GalleryPicturePath(e.key, p, e.pictures));
  return RealFolder(At(GalleryFolder(e.key))) && std::all_of(paths.begin(), paths.end(), [&](const std::string& p) {
           return ::lstat(At(p).c_str(), &st) == 0;
         });
}

namespace {

// The names of a PNG of `pictures` pages, from the gallery's folder.
std::set<std::string> PictureNames(const std::string& key, std::uint64_t pictures) {
  std::set<std::string> names;
  for (std::uint64_t p = 1; p <= pictures; ++p) names.insert(GalleryPicturePath(key, p, pictures));
  return names;
}

}  // namespace

// Deletes the pictures of a set of `pictures` pages that a set of `keep` pages doesn't use. With
// keep 0 the whole entry goes: page, thumbnail, original and folders.
void GalleryRun::Remove(const std::string& key, std::uint64_t pictures, std::uint64_t keep) {
  const std::string folder = At(GalleryFolder(key));
  // Only in folders of its own, never through a link that leads out of the gallery.
  if (!RealFolder(At("files")) || !RealFolder(folder)) return;
  // Deleting is best effort: an error here, such as a file already gone, doesn't fail the run.
  int ignored = 0;
  std::set<std::string> names = PictureNames(key, pictures);
  // A drawing that failed early may have left pictures at 0, which names nothing above, so the
  // name of a single picture is tried as well.
  if (keep == 0) names.insert(GalleryPicturePath(key, 1, 1));
  for (const std::string& name : PictureNames(key, keep)) names.erase(name);
  for (const std::string& name : names) s_.files.DeleteFile(At(name), ignored);
  if (keep != 0) return;
  s_.files.DeleteFile(At(GalleryPagePath(key)), ignored);
  s_.files.DeleteFile(At(GalleryThumbnailPath(key)), ignored);
  // This folder is checked for being a link too. rmdir takes only empty folders, so files the
  // gallery didn't make stay, with the folder around them.
  if (RealFolder(folder + "/original")) {
    s_.files.DeleteFile(At(GalleryOriginalPath(key)), ignored);
    ::rmdir((folder + "/original").c_str());
  }
  ::rmdir(folder.c_str());
}

// Numbers are tried on the plain key, not on the last candidate: with "a.ans" and "a~2.ans" taken,
// "A.ANS" becomes "A~3.ANS".
std::string GalleryRun::NewKey(std::string_view name) {
  const std::string key = KeyOf(name);
  std::string candidate = key;
  for (int n = 2; taken_.count(Folded(candidate)) != 0; ++n) candidate = Numbered(key, n);
  taken_.insert(Folded(candidate));
  return candidate;
}

Failure GalleryRun::File(const Where& in) {
  std::error_code ec;
  // Made absolute and normal so that "x/../a.ans" and "a.ans" are one file, here and in later
  // runs. Links are not resolved, so a file reached by two links counts as two.
  const std::string path = std::filesystem::absolute(in.given, ec).lexically_normal().string();
  if (!done_.insert(path).second) return {};  // named twice: pictured once
  Input input(s_, in);
  TextShape shape;
  if (const int error = input.Open()) return {error, ""};
  if (const int error = input.Shape(shape)) return {error, ""};
  ContentHash hash;
  if (const int error = input.ReadRaw([&](std::string_view bytes) {
        hash.Feed(bytes);
        return true;
      }))
    return {error, ""};
  GalleryManifest::File file;
  file.hash = hash.Hex();
  file.path = path;
  const auto old = oldByPath_.find(path);
  const GalleryManifest::File* before = old != oldByPath_.end() ? old->second : nullptr;
  // The old entry is carried over only if the bytes, the settings and the outputs' presence all
  // agree. Otherwise the file is drawn anew.
  if (before != nullptr && before->hash == file.hash && sameSettings_ && OutputsThere(before->entry)) {
    files_.push_back(*before);
    return {};
  }
  // A file known by its path keeps its key when its bytes change, so the address of its page stays
  // the same.
  file.entry.key = before != nullptr ? before->entry.key : NewKey(in.Base());
  std::uint64_t pictures = 0;
  Failure failed = Draw(in, input, file.entry, pictures);
  const std::uint64_t had = before != nullptr ? before->entry.pictures : 0;
  // A failed drawing takes the whole entry away, older outputs included. The file isn't added to
  // files_, so the new manifest won't list it and the next run tries it again.
  if (failed.error != 0) {
    Remove(file.entry.key, std::max(had, pictures), 0);
    return failed;
  }
  // A file that had 5 pictures and now has 3 loses the names that only the set of 5 used.
  if (had != 0) Remove(file.entry.key, had, pictures);
  files_.push_back(std::move(file));
  ++drawn_;
  return {};
}

// Reading and preparing come before any folder is made, so a file that fails there leaves nothing
// new behind. `pictures` is handed to WritePng, and File uses it to clean up after a failure.
Failure GalleryRun::Draw(const Where& in, Input& input, GalleryEntry& entry, std::uint64_t& pictures) {
  Document doc;
  if (Failure failed = ReadDocument(s_, input, doc); failed.error != 0) return failed;
  PictureRun::Prepared p;
  if (Failure failed = pictures_.Prepare(in, input, doc, p); failed.error != 0) return failed;
  const std::string& key = entry.key;
  for (const std::string& folder : {At(GalleryFolder(key)), At(GalleryFolder(key)) + "/original"})
    if (const int error = MakeFolder(folder)) return {error, folder};

  // The original, byte for byte.
  Destination dest;
  if (const int error = OpenFileAt(s_, At(GalleryOriginalPath(key)), true, dest)) return {error, dest.about};
  {
    // The buffer has to be flushed and its failure checked before Finish, or the last bytes could
    // be missing from the finished file.
    Buffered buffered(*dest.out);
    if (const int error = input.ReadRaw([&](std::string_view bytes) {
          buffered.Append(bytes);
          return buffered.failure == 0;
        }))
      return {error, ""};
    buffered.Flush();
    if (buffered.failure != 0) return {buffered.failure, dest.about};
  }
  if (const int error = dest.out->Finish()) return {error, dest.about};

  // Its PNG, in pages when tall, and the thumbnail of the first of them.
  PngShape shape = p.shape;
  // --scale goes into the full pictures alone; the thumbnail starts again from p.shape.
  shape.scale = s_.options.scale;
  const PngJob png{p.Font(), shape, p.look.blink, [&](std::uint64_t page, std::uint64_t pages, Destination& out) {
                     return OpenFileAt(s_, At(GalleryPicturePath(key, page, pages)), true, out);
                   }};
  if (Failure failed = pictures_.WritePng(p, input, doc, png, true, UINT64_MAX, "", pictures); failed.error != 0)
    return failed;
  PngShape small = p.shape;
  small.thumbnailWidth = s_.options.thumbnail > 0 ? static_cast<std::uint32_t>(s_.options.thumbnail) : kThumbnailWidth;
  PngJob thumbnail{p.Font(), small, p.look.blink, [&](std::uint64_t, std::uint64_t, Destination& out) {
                     return OpenFileAt(s_, At(GalleryThumbnailPath(key)), true, out);
                   }};
  // Taken from the full picture's shape, not the small one's, so that the thumbnail shows the same
  // rows as the first page.
  thumbnail.perPage = PngPicture::LinesPerPage(p.Font(), shape, p.rows, p.columns);
  // A count of its own, so that entry.pictures stays the number of full pictures.
  std::uint64_t thumbnails = 0;
  if (Failure failed = pictures_.WritePng(p, input, doc, thumbnail, true, 1, "", thumbnails); failed.error != 0)
    return failed;
  // The size of what the thumbnail shows: with 500 rows and 200 to a page, it is worked out from
  // 200.
  const PngPicture::Size size = PngPicture::SizeOf(p.Font(), small, std::min(p.rows, thumbnail.perPage), p.columns);

  // The entry is filled in before the page is written, as GalleryPageHeader takes its text from
  // it.
  const SauceWork work = SauceWorkOf(doc.Sauce());
  entry.name = in.Base();
  entry.dialect = std::string(InfoOf(doc.DialectOf()).name);
  entry.title = Utf8Of(work.title);
  entry.author = Utf8Of(work.author);
  entry.group = Utf8Of(work.group);
  entry.thumbnailWidth = size.width;
  entry.thumbnailHeight = static_cast<std::uint32_t>(size.height);
  entry.pictures = pictures;

  // Its page, last: it links to the rest.
  if (const int error = OpenFileAt(s_, At(GalleryPagePath(key)), true, dest)) return {error, dest.about};
  return pictures_.WriteHtml(in, input, doc, dest, GalleryPageHeader(entry));
}

Failure GalleryRun::Finish() {
  // Old entries whose keys this run didn't keep are removed: files no longer named, and files that
  // failed to draw.
  std::set<std::string> kept;
  for (const GalleryManifest::File& f : files_) kept.insert(f.entry.key);
  for (const GalleryManifest::File& f : old_.files)
    if (kept.count(f.entry.key) == 0) Remove(f.entry.key, f.entry.pictures, 0);
  std::sort(files_.begin(), files_.end(), [](const GalleryManifest::File& a, const GalleryManifest::File& b) {
    // Ordered by name without regard to ASCII case, then by exact name, then by key, so files of
    // the same name from different folders still have a settled order.
    const std::string fa = Folded(a.entry.name), fb = Folded(b.entry.name);
    if (fa != fb) return fa < fb;
    if (a.entry.name != b.entry.name) return a.entry.name < b.entry.name;
    return a.entry.key < b.entry.key;
  });
  std::vector<GalleryEntry> entries;
  for (const GalleryManifest::File& f : files_) entries.push_back(f.entry);
  GalleryManifest now;
  now.settings = Settings();
  now.indexPages = GalleryIndexPages(entries.size());
  now.files = files_;
  Failure failed;
  std::string about;
  // An index page that fails doesn't stop the others, and the first error is the one reported.
  for (std::size_t page = 1; page <= now.indexPages; ++page)
    if (const int error = WriteFile(At(GalleryIndexName(page)), GalleryIndexPage(entries, page), about))
      if (failed.error == 0) failed = {error, about};
  int ignored = 0;
  // Index pages past the new count go: with 4 before and 2 now, pages 3 and 4 are deleted.
  for (std::size_t page = now.indexPages + 1; page <= old_.indexPages; ++page)
    s_.files.DeleteFile(At(GalleryIndexName(page)), ignored);
  // The manifest last, so that a run cut short leaves one that asks for no less work.
  if (failed.error == 0)
    if (const int error = WriteFile(At(kGalleryManifest), FormatManifest(now), about)) failed = {error, about};
  return failed;
}

}  // namespace tavix::batch
