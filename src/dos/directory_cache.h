#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavix {

// An entry of a host directory that DOS can see: a regular file, a directory, or a symbolic
// link, whatever it points to (that is decided at each use).
struct DirEntry {
  std::string host;
  std::string dos;         // its DOS name; empty where it was not needed
  unsigned char type = 0;  // DT_REG, DT_DIR or DT_LNK
};

// Host directories as DOS sees them. A directory is listed, and its aliases handed out, only
// when a name in it must be found by its alias or shown as an alias: a name spelled as on the
// host, or one in another case that is no alias, is found by a look at that name or one read
// of the directory, and a valid 8.3 name that clashes with no other entry shows as itself.
// Listings are kept until their directory changes; the aliases given out in a run are never
// given to another name.
class DirectoryCache {
 public:
  static constexpr std::size_t kCachedDirectories = 32;
  using Entries = std::shared_ptr<const std::vector<DirEntry>>;

  // Every entry with its DOS name, sorted by host name. Nothing, and errno in `error`, when
  // the directory cannot be read.
  Entries List(const std::string& dirHost, int& error);

  // The entry `component` names: the entry of that host name, else the one with that DOS
  // name, else the first in byte order spelled so in another case. In a directory that may be
  // passed through but not read, only the exact host name.
  std::optional<DirEntry> Find(const std::string& dirHost, std::string_view component);

  struct DosName {
    enum Status { kFound, kAbsent, kUnreadable } status = kAbsent;
    std::string name;
  };
  // The DOS name of the entry of host name `host`.
  DosName DosNameOf(const std::string& dirHost, const std::string& host);

  // Whether an entry of any kind (devices and FIFOs too) is spelled `name` in any case.
  bool AnySpelled(const std::string& dirHost, std::string_view name);

  // Drops the listing of a directory the program has changed.
  void Forget(const std::string& dirHost);

 private:
  using Key = std::pair<dev_t, ino_t>;
  struct Listing {
    struct timespec mtime {};
    bool racy = true;  // changed too recently for its mtime to tell later changes apart
    std::uint64_t lastUse = 0;
    Entries entries;
    std::unordered_map<std::string, std::size_t> byDos;
  };

  const Listing* Listed(const std::string& dirHost, int& error);
  // The listing of a directory when one is kept and still holds; never reads the directory.
  const Listing* Kept(const std::string& dirHost);
  void Read(int fd, const struct stat& st, Listing& listing, int& error);
  void Evict();

  std::map<Key, Listing> listings_;
  std::map<Key, std::map<std::string, std::string>> aliases_;  // kept when a listing goes
  std::uint64_t useClock_ = 0;
};

}  // namespace tavix
