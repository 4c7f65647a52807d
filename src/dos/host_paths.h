#pragma once
// Host path pieces shared by the parts of the POSIX DOS layer.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host_root.h"

namespace tavix::host {

inline bool IsFileOrDir(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

inline std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

inline std::string Parent(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

inline bool HasWildcard(std::string_view name) { return name.find_first_of("?*") != std::string_view::npos; }

// The last component of a Linux path ("" for one that ends in "/").
inline std::string BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The directory part of a Linux path, with its final "/" ("" for a bare name).
inline std::string DirPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

using tavix::RealPath;  // dos/host_root.h

}  // namespace tavix::host

namespace tavix {

// A DOS path taken apart: drive, whether it starts at the root, its components.
struct ParsedPath {
  bool badDrive = false;
  bool absolute = false;
  std::vector<std::string> parts;

  explicit ParsedPath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
      badDrive = (path[0] & 0xDF) != 'C';
      path.remove_prefix(2);
    }
    absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find_first_of("\\/", start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view part = path.substr(start, end - start);
      if (!part.empty()) parts.emplace_back(part);
      start = end + 1;
    }
  }
};

}  // namespace tavix
