// The POSIX DOS layer's directory search.
#include "dos/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "dos/host_paths.h"
#include "dos/short_names.h"

namespace tavix {

using namespace host;

namespace {

// An entry carrying one of these bits is found only when the search's mask has that bit too. Other
// bits, such as archive, never rule an entry out.
constexpr std::uint8_t kMaskedBits = dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory;

// With a mask of kDirectory alone, a hidden directory leaves kHidden set after the masking and is
// refused; it needs both bits in the mask.
bool Wanted(const FindEntry& entry, std::uint8_t attrMask) { return (entry.attr & kMaskedBits & ~attrMask) == 0; }

// Builds an entry from the listing alone, so only name and attributes are filled in and the rest
// keeps its defaults.
FindEntry NameAndKind(std::string name, bool directory, bool hidden) {
  FindEntry entry;
  entry.name = std::move(name);
  entry.attr = static_cast<std::uint8_t>((directory ? dosattr::kDirectory : dosattr::kArchive) |
                                         (hidden ? dosattr::kHidden : 0));
  return entry;
}

}  // namespace

// A wildcard search over the listing as it was when the search began. Entries are looked at
// as they are asked for; an entry the pattern or its kind rules out is never stat'ed, nor,
// when only names and kinds are wanted, one whose kind the listing tells.
struct PosixDos::Search : FindCursor {
  DirectoryCache::Entries entries;
  std::size_t at = 0;
  std::vector<FindEntry> dots;  // "." and "..", found first
  std::string dir, pattern;
  std::uint8_t attrMask = 0;
  bool namesOnly = false;
  int dirFd = -1;  // names are looked up from it, sparing a walk of the whole path for each

  ~Search() override { Close(); }
  // Resetting to -1 lets this run both at the end of the listing and from the destructor without
  // closing a descriptor number reused in between.
  void Close() {
    if (dirFd >= 0) ::close(dirFd);
    dirFd = -1;
  }

  // Hands out the dot entries first, then walks the listing from `at`, which only moves forward,
  // so once false is returned each later call returns false too.
  bool Next(FindEntry& found) override {
    if (!dots.empty()) {
      found = std::move(dots.front());
      dots.erase(dots.begin());
      return true;
    }
    while (at < entries->size()) {
      const DirEntry& e = (*entries)[at++];
      if (!MatchesWildcard(pattern, e.dos)) continue;
      const bool hidden = e.host[0] == '.';
      if ((hidden && !(attrMask & dosattr::kHidden)) || (e.type == DT_DIR && !(attrMask & dosattr::kDirectory)))
        continue;
      // A link's own type tells neither whether it leads to a directory nor whether its target
      // exists, so links go on to the stat below.
      if (namesOnly && e.type != DT_LNK) {
        found = NameAndKind(e.dos, e.type == DT_DIR, hidden);
        return true;
      }
      Target target{dirFd >= 0 ? std::string() : Join(dir, e.host), e.host, {}, dirFd};
      // Flags of 0 make fstatat follow links, as stat does; a dangling link, or a name removed
      // since the listing, fails here and is skipped.
      const int looked =
          dirFd >= 0 ? ::fstatat(dirFd, e.host.c_str(), &target.st, 0) : ::stat(target.host.c_str(), &target.st);
      if (looked != 0 || !IsFileOrDir(target.st)) continue;
      FindEntry entry = namesOnly ? NameAndKind(e.dos, S_ISDIR(target.st.st_mode), hidden) : MakeEntry(e.dos, target);
      // The mask is tested again because a link to a directory passes the earlier DT_DIR test and
      // shows its kind only after the stat.
      if (!Wanted(entry, attrMask)) continue;
      found = std::move(entry);
      return true;
    }
    Close();
    return false;
  }
};

int PosixDos::FindFirst(std::string_view spec, std::uint8_t attrMask, FindState& state, FindEntry& found) {
  return FindFirstFor(FindNeeds::kEverything, spec, attrMask, state, found);
}

// A Linux path or a plain name leaves one entry in `matches`, a pattern leaves a cursor; either
// way the first result is fetched through FindNext, so the next call continues after it.
int PosixDos::FindFirstFor(FindNeeds needs, std::string_view spec, std::uint8_t attrMask, FindState& state,
                           FindEntry& found) {
  Begin();
  // Drops what an earlier search left, as FindNext would prefer an old cursor to the new matches.
  state = FindState{};
  if (paths_ == Paths::kLinux) {
    // The entry the path names, as stat(2) sees it; no pattern.
    Target target;
    if (int error = ResolveFile(spec, target)) return error;
    FindEntry entry = MakeEntry(target.name, target);
    if (entry.attr & (dosattr::kHidden | dosattr::kDirectory) & ~attrMask) return Fail(doserr::kFileNotFound);
    state.matches.push_back(std::move(entry));
    return FindNext(state, found);
  }
  // The separator stays with the directory part: "C:\DOS\*.TXT" splits into "C:\DOS\" and "*.TXT",
  // and "C:*.TXT" into "C:" and "*.TXT".
  const std::size_t split = spec.find_last_of("\\/:");
  const std::string_view dirPart = split == std::string_view::npos ? std::string_view() : spec.substr(0, split + 1);
  const std::string_view name = split == std::string_view::npos ? spec : spec.substr(split + 1);
  std::string dir;
  ParsedPath parsed(dirPart);
  if (int error = ResolveDir(parsed, parsed.parts.size(), dir)) return error;

  if (!HasWildcard(name)) {
    if (int error = FindNamed(dir, name, attrMask, needs, state)) return error;
    return FindNext(state, found);
  }
  int error = 0;
  DirectoryCache::Entries entries = cache_.List(dir, error);
  if (!entries) return FromErrno(error, IoKind::kLookup);
  auto search = std::make_shared<Search>();
  search->entries = std::move(entries);
  search->dir = dir;
  search->pattern = std::string(name);
  search->attrMask = attrMask;
  search->namesOnly = needs == FindNeeds::kNamesAndKinds;
  // The root has no "." or ".." entries. Elsewhere they must match the pattern like other names:
  // "*.*" finds both, "*.TXT" neither.
  if (dir != root_.Dir()) {
    for (std::string dot : {".", ".."}) {
      Target target{dot == "." ? dir : Parent(dir), dot, {}};
      if (!MatchesWildcard(search->pattern, dot) || ::stat(target.host.c_str(), &target.st) != 0) continue;
      FindEntry entry = MakeEntry(dot, target);
      if (Wanted(entry, attrMask)) search->dots.push_back(std::move(entry));
    }
  }
  // A failed open does not end the search: dirFd stays negative and Next looks names up by their
  // full host path.
  search->dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  state.cursor = std::move(search);
  // A pattern that matches nothing gives kNoMoreFiles, whereas a plain name that is missing gives
  // kFileNotFound.
  if (FindNext(state, found) != doserr::kOk) return Fail(doserr::kNoMoreFiles);
  return doserr::kOk;
}

// A plain name is looked up as any path component is, so host spellings are found too.
int PosixDos::FindNamed(const std::string& dir, std::string_view name, std::uint8_t attrMask, FindNeeds needs,
                        FindState& state) {
  Target target;
  std::optional<DirEntry> entry;
  if (name == "." || name == "..") {
    if (dir == root_.Dir()) return Fail(doserr::kFileNotFound);
    target = Target{name == "." ? dir : Parent(dir), std::string(name), {}};
  } else if (!name.empty() && (entry = cache_.Find(dir, name))) {
    target = Target{Join(dir, entry->host), entry->host, {}};
  } else {
    return Fail(doserr::kFileNotFound);
  }
  if (::stat(target.host.c_str(), &target.st) != 0 || !IsFileOrDir(target.st)) return Fail(doserr::kFileNotFound);
  // "." and ".." have no listing entry and keep their own spelling. For kDetails the name is left
  // empty, which spares working out an alias.
  std::string dosName = !entry ? target.name : needs == FindNeeds::kDetails ? std::string() : DosNameFound(dir, *entry);
  FindEntry found = MakeEntry(std::move(dosName), target);
  if (!Wanted(found, attrMask)) return Fail(doserr::kFileNotFound);
  state.matches.push_back(std::move(found));
  return doserr::kOk;
}

std::string PosixDos::DosNameFound(const std::string& dir, const DirEntry& entry) {
  if (!entry.dos.empty()) return entry.dos;
  DirectoryCache::DosName dosName = cache_.DosNameOf(dir, entry.host);
  // Unreadable, or gone meanwhile: the name as it was spelled.
  return dosName.status == DirectoryCache::DosName::kFound ? std::move(dosName.name) : UpperAscii(entry.host);
}

// An exhausted cursor is released at once; later calls then fall through to `matches`, empty after
// a pattern search, and report kNoMoreFiles again.
int PosixDos::FindNext(FindState& state, FindEntry& found) {
  Begin();
  if (state.cursor) {
    if (state.cursor->Next(found)) return doserr::kOk;
    state.cursor.reset();
    return Fail(doserr::kNoMoreFiles);
  }
  if (state.next >= state.matches.size()) return Fail(doserr::kNoMoreFiles);
  found = state.matches[state.next++];
  return doserr::kOk;
}

}  // namespace tavix
