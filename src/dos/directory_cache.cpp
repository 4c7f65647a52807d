#include "dos/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "dos/host_paths.h"
#include "dos/short_names.h"

namespace tavix {
namespace {

using host::Join;

bool IsListed(unsigned char type) { return type == DT_REG || type == DT_DIR || type == DT_LNK; }

unsigned char TypeOf(mode_t mode) {
  return S_ISLNK(mode) ? DT_LNK : S_ISDIR(mode) ? DT_DIR : S_ISREG(mode) ? DT_REG : DT_CHR;
}

// The kind of a directory entry: d_type where the file system tells it, else lstat's.
unsigned char EntryType(DIR* dir, const struct dirent* e) {
  if (e->d_type != DT_UNKNOWN) return e->d_type;
  struct stat st {};
  if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return static_cast<unsigned char>(DT_UNKNOWN);
  return TypeOf(st.st_mode);
}

// The kind of what `name` is in the directory, links not followed; DT_UNKNOWN when nothing.
unsigned char KindOf(const std::string& dirHost, std::string_view name) {
  struct stat st {};
  return ::lstat(Join(dirHost, name).c_str(), &st) == 0 ? TypeOf(st.st_mode) : static_cast<unsigned char>(DT_UNKNOWN);
}

int OpenDir(const std::string& dirHost) {
  return ::open(dirHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// The entries spelled `name` in any case, of the kinds DOS sees unless `anyKind`; nothing when
// the directory cannot be read. One pass over the names: nothing is sorted or stat'ed.
std::optional<std::vector<std::string>> Spellings(const std::string& dirHost, std::string_view name, bool anyKind) {
  const int fd = OpenDir(dirHost);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  std::vector<std::string> found;
  while (const struct dirent* e = ::readdir(dir)) {
    const std::string_view entry = e->d_name;
    if (entry == "." || entry == ".." || !EqualsNoCase(entry, name)) continue;
    if (anyKind || IsListed(EntryType(dir, e))) found.emplace_back(entry);
  }
  ::closedir(dir);
  return found;
}

const DirEntry* ByHost(const std::vector<DirEntry>& entries, std::string_view host) {
  auto it = std::lower_bound(entries.begin(), entries.end(), host,
                             [](const DirEntry& e, std::string_view name) { return e.host < name; });
  return it != entries.end() && it->host == host ? &*it : nullptr;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

DirectoryCache::Entries DirectoryCache::List(const std::string& dirHost, int& error) {
  const Listing* listing = Listed(dirHost, error);
  return listing != nullptr ? listing->entries : nullptr;
}

const DirectoryCache::Listing* DirectoryCache::Listed(const std::string& dirHost, int& error) {
  const int fd = OpenDir(dirHost);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = errno;
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  const Key key{st.st_dev, st.st_ino};
  Listing& listing = listings_[key];
  listing.lastUse = ++useClock_;
  if (listing.entries && !listing.racy && SameTime(listing.mtime, st.st_mtim)) {
    ::close(fd);
    return &listing;
  }
  Read(fd, st, listing, error);
  if (!listing.entries) {
    listings_.erase(key);
    return nullptr;
  }
  Evict();  // never the listing just used, the most recent
  return &listing;
}

const DirectoryCache::Listing* DirectoryCache::Kept(const std::string& dirHost) {
  struct stat st {};
  if (::stat(dirHost.c_str(), &st) != 0) return nullptr;
  auto it = listings_.find({st.st_dev, st.st_ino});
  if (it == listings_.end()) return nullptr;
  const Listing& listing = it->second;
  return listing.entries && !listing.racy && SameTime(listing.mtime, st.st_mtim) ? &listing : nullptr;
}

// Takes `fd`. Aliases are numbered in host-name order, with the ones handed out before kept.
void DirectoryCache::Read(int fd, const struct stat& st, Listing& listing, int& error) {
  listing.entries.reset();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    error = errno;
    ::close(fd);
    return;
  }
  std::vector<DirEntry> entries;
  while (const struct dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const unsigned char type = EntryType(dir, e);
    if (IsListed(type)) entries.push_back({std::string(name), {}, type});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.host < b.host; });
  std::vector<std::string> names(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) names[i] = std::move(entries[i].host);
  std::vector<std::string> dosNames = AssignShortNames(names, &aliases_[{st.st_dev, st.st_ino}]);
  listing.byDos.clear();
  listing.byDos.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].host = std::move(names[i]);
    entries[i].dos = std::move(dosNames[i]);
    listing.byDos.emplace(entries[i].dos, i);
  }
  listing.entries = std::make_shared<const std::vector<DirEntry>>(std::move(entries));
  listing.mtime = st.st_mtim;
  // File systems stamp with a coarse clock: a listing taken within a second of the last change
  // may miss a change that leaves the same mtime, so it is not reused.
  listing.racy = std::time(nullptr) - st.st_mtim.tv_sec < 2;
}

void DirectoryCache::Evict() {
  if (listings_.size() <= kCachedDirectories) return;
  auto oldest = std::min_element(listings_.begin(), listings_.end(),
                                 [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
  listings_.erase(oldest);
}

std::optional<DirEntry> DirectoryCache::Find(const std::string& dirHost, std::string_view component) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return std::nullopt;
  if (const unsigned char kind = KindOf(dirHost, component); IsListed(kind))
    return DirEntry{std::string(component), {}, kind};
  const std::string upper = UpperAscii(component);
  const Listing* listing = Kept(dirHost);
  int error = 0;
  // Every alias has a "~"; only a name that could be one needs the aliases.
  if (listing == nullptr && upper.find('~') != std::string::npos) listing = Listed(dirHost, error);
  if (listing != nullptr) {
    const std::vector<DirEntry>& entries = *listing->entries;
    if (const DirEntry* exact = ByHost(entries, component)) return *exact;
    if (auto dos = listing->byDos.find(upper); dos != listing->byDos.end()) return entries[dos->second];
    for (const DirEntry& e : entries)
      if (EqualsNoCase(e.host, component)) return e;
    return std::nullopt;
  }
  // A listing would give this DOS name to the upper-case spelling, or to the only spelling,
  // and both are the first in byte order; with no owner of the name it finds that one too.
  const std::optional<std::vector<std::string>> spellings = Spellings(dirHost, component, false);
  if (!spellings || spellings->empty()) return std::nullopt;
  return DirEntry{*std::min_element(spellings->begin(), spellings->end()), {}, 0};
}

DirectoryCache::DosName DirectoryCache::DosNameOf(const std::string& dirHost, const std::string& host) {
  auto lookUp = [&](const Listing& listing) {
    const DirEntry* entry = ByHost(*listing.entries, host);
    return entry != nullptr ? DosName{DosName::kFound, entry->dos} : DosName{};
  };
  if (const Listing* kept = Kept(dirHost)) return lookUp(*kept);
  if (IsValidShortName(host) && IsListed(KindOf(dirHost, host))) {
    std::string upper = UpperAscii(host);
    // In a clash of spellings the upper-case one keeps the name; without a clash, any does.
    if (upper == host) return {DosName::kFound, std::move(upper)};
    const std::optional<std::vector<std::string>> spellings = Spellings(dirHost, host, false);
    if (!spellings) return {DosName::kUnreadable, {}};
    if (std::all_of(spellings->begin(), spellings->end(), [&](const std::string& s) { return s == host; }))
      return {DosName::kFound, std::move(upper)};
  }
  int error = 0;
  const Listing* listing = Listed(dirHost, error);
  return listing != nullptr ? lookUp(*listing) : DosName{DosName::kUnreadable, {}};
}

bool DirectoryCache::AnySpelled(const std::string& dirHost, std::string_view name) {
  const std::optional<std::vector<std::string>> spellings = Spellings(dirHost, name, true);
  return spellings && !spellings->empty();
}

void DirectoryCache::Forget(const std::string& dirHost) {
  struct stat st {};
  if (::stat(dirHost.c_str(), &st) == 0) listings_.erase({st.st_dev, st.st_ino});
}

}  // namespace tavix
