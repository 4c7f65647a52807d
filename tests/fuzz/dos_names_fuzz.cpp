// Target for the DOS names of host files: in a fresh folder of files with the input's names,
// every file shows under exactly one DOS name and that name opens it; a name asked for opens
// the file of that exact spelling where there is one, else one that matches it without
// regard to case or by its alias, never another; a pattern lists only names that match it;
// creating a new file never reaches an existing one.
// Input: lines. Up to an empty line, host names for the files (up to six; lines that are no
// name are skipped); after it, up to eight names to open, list as patterns, and create.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/posix_dos.h"
#include "dos/short_names.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace tavix;

constexpr std::size_t kFiles = 6, kAsked = 8;
constexpr std::uint8_t kAll = dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory;

bool IsHostName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// One component, as the program would ask: no path, no drive.
bool IsComponent(const std::string& name) { return IsHostName(name) && name.find_first_of("\\:") == std::string::npos; }

// A fresh folder that is the current directory while it lives.
class Folder {
 public:
  Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "tavix-fuzz-XXXXXX").string();
    path_ = ::mkdtemp(name.data());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~Folder() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path path_, old_;
};

// The file's number, which is what it holds, or none when `name` opens nothing.
std::optional<std::size_t> OpenedFile(PosixDos& dos, const std::string& name) {
  std::uint16_t handle = 0;
  if (dos.Open(name, 0, handle) != 0) return std::nullopt;
  char text[16] = {};
  std::uint32_t got = 0;
  dos.Read(handle, text, sizeof text - 1, got);
  dos.Close(handle);
  return std::stoul(std::string(text, got));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(data[i]);
  }
  std::vector<std::string> hosts, asked;
  std::size_t next = 0;
  for (; next < lines.size() && !lines[next].empty(); ++next)
    if (hosts.size() < kFiles && IsHostName(lines[next]) &&
        std::find(hosts.begin(), hosts.end(), lines[next]) == hosts.end())
      hosts.push_back(lines[next]);
  for (; next < lines.size() && asked.size() < kAsked; ++next)
    if (IsComponent(lines[next])) asked.push_back(lines[next]);

  Folder folder;
  for (std::size_t i = 0; i < hosts.size(); ++i) std::ofstream(hosts[i]) << i;
  PosixDos dos;

  // The whole listing: one DOS name per file, each opening its file.
  std::map<std::string, std::size_t> listed;  // DOS name to file
  std::vector<std::string> dosName(hosts.size());
  FindState state;
  FindEntry entry;
  for (int r = dos.FindFirst("*.*", kAll, state, entry); r == 0; r = dos.FindNext(state, entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    FUZZ_CHECK(!listed.count(entry.name));
    const std::optional<std::size_t> file = OpenedFile(dos, entry.name);
    FUZZ_CHECK(file && *file < hosts.size() && dosName[*file].empty());
    dosName[*file] = entry.name;
    listed[entry.name] = *file;
  }
  FUZZ_CHECK(listed.size() == hosts.size());

  for (const std::string& name : asked) {
    const auto exact = std::find(hosts.begin(), hosts.end(), name);
    const std::optional<std::size_t> file = OpenedFile(dos, name);
    if (exact != hosts.end()) FUZZ_CHECK(file == static_cast<std::size_t>(exact - hosts.begin()));
    if (file) FUZZ_CHECK(EqualsNoCase(hosts[*file], name) || dosName[*file] == UpperAscii(name));
    bool anyMatch = false;
    for (std::size_t i = 0; i < hosts.size(); ++i)
      anyMatch = anyMatch || EqualsNoCase(hosts[i], name) || dosName[i] == UpperAscii(name);
    if (name.find_first_of("*?") == std::string::npos) FUZZ_CHECK(file.has_value() == anyMatch);

    const bool pattern = name.find_first_of("*?") != std::string::npos;
    for (int r = dos.FindFirst(name, kAll, state, entry); r == 0; r = dos.FindNext(state, entry)) {
      if (entry.name == "." || entry.name == "..") continue;
      FUZZ_CHECK(listed.count(entry.name));
      if (pattern)
        FUZZ_CHECK(MatchesWildcard(name, entry.name));
      else
        FUZZ_CHECK(file && listed[entry.name] == *file);
    }

    std::uint16_t handle = 0;
    if (dos.CreateNew(name, handle) == 0) {
      dos.Close(handle);
      FUZZ_CHECK(!anyMatch);
      FUZZ_CHECK(std::filesystem::exists(name));
      std::filesystem::remove(name);
    }
  }
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    std::ifstream in(hosts[i]);
    std::size_t held = hosts.size();
    in >> held;
    FUZZ_CHECK(held == i);  // nothing was written over
  }
  return 0;
}
