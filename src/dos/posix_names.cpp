// The POSIX DOS layer's answers for the viewer's command line: which host file a DOS path
// reaches, and the DOS path of a Linux one.
#include "dos/posix_dos.h"

#include <sys/stat.h>

#include <string>

#include "dos/host_paths.h"

namespace tavix {

using namespace host;

std::optional<std::string> PosixDos::DosNameIn(const std::string& dirHost, const std::string& name) {
  DirectoryCache::DosName dosName = cache_.DosNameOf(dirHost, name);
  switch (dosName.status) {
    case DirectoryCache::DosName::kFound: return std::move(dosName.name);
    case DirectoryCache::DosName::kAbsent: return std::nullopt;
    // A directory that may be passed through but not read takes its names as they are.
    case DirectoryCache::DosName::kUnreadable: break;
  }
  return name;
}

std::optional<std::string> PosixDos::DosDirOf(const std::string& realDirHost) {
  const std::optional<std::string> below = root_.Below(realDirHost);
  if (!below) return std::nullopt;
  std::string out = "C:\\", walked = root_.Dir();
  for (std::size_t start = 1; start < below->size();) {
    std::size_t end = below->find('/', start);
    if (end == std::string::npos) end = below->size();
    const std::string part = below->substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::optional<std::string> dosName = DosNameIn(walked, part);
    if (!dosName) return std::nullopt;
    out += *dosName + "\\";
    walked = Join(walked, part);
  }
  return out;
}

std::optional<std::string> PosixDos::HostPathOf(std::string_view dosPath) {
  Begin();
  Target target;
  if (ResolveDosFile(dosPath, target) != doserr::kOk) return std::nullopt;
  if (::stat(target.host.c_str(), &target.st) != 0 || !IsFileOrDir(target.st)) return std::nullopt;
  return target.host;
}

std::optional<std::string> PosixDos::SpellingFor(std::string_view linuxPath, std::string_view typed) {
  const std::string named(linuxPath);
  struct stat st {
  }, reachedSt{};
  if (::lstat(named.c_str(), &st) != 0) return std::string(typed);  // a DOS name, a pattern or nothing
  const bool entry = ::stat(named.c_str(), &st) == 0 && IsFileOrDir(st);
  // A pattern is a pattern to the viewer, even when a file has that name.
  const std::optional<std::string> reached = HasWildcard(typed) ? std::nullopt : HostPathOf(typed);
  auto reachesNamed = [&](const std::optional<std::string>& host) {
    return entry && host && ::stat(host->c_str(), &reachedSt) == 0 && reachedSt.st_dev == st.st_dev &&
           reachedSt.st_ino == st.st_ino;
  };
  if (reachesNamed(reached)) return std::string(typed);
  if (entry) {
    const std::optional<std::string> alias = DosPathOf(linuxPath);
    if (alias && reachesNamed(HostPathOf(*alias))) return alias;
  }
  // Never another file than the one named.
  if (reached) return std::nullopt;
  return std::string(typed);
}

std::optional<std::string> PosixDos::DosPathOf(std::string_view linuxPath) {
  std::string path(linuxPath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string base = BaseName(path), dir = DirPart(path);
  if (base.empty() || base == "." || base == "..") {
    // A directory by its place: the DOS names on the way to it.
    const std::optional<std::string> real = RealPath(path);
    std::optional<std::string> dos = real ? DosDirOf(*real) : std::nullopt;
    if (dos && dos->size() > 3) dos->pop_back();
    return dos;
  }
  const std::optional<std::string> realDir = RealPath(dir.empty() ? "." : dir);
  if (!realDir) return std::nullopt;
  const std::optional<std::string> name = DosNameIn(*realDir, base);
  if (!name || dir.empty()) return name;
  const std::optional<std::string> dosDir = DosDirOf(*realDir);
  return dosDir ? std::optional<std::string>(*dosDir + *name) : std::nullopt;
}

}  // namespace tavix
