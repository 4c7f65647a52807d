#pragma once
// Host path pieces shared by the parts of the POSIX DOS layer.
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_path.h"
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

using tavix::HasWildcard;  // dos/dos_path.h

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

// A time as DOS keeps it in an entry: local, the seconds rounded down to an even number.
inline void SetEntryTime(FindEntry& entry, time_t time) {
  struct tm local {};
  ::localtime_r(&time, &local);
  entry.year = local.tm_year + 1900;
  entry.month = local.tm_mon + 1;
  entry.day = local.tm_mday;
  entry.hour = local.tm_hour;
  entry.minute = local.tm_min;
  entry.second = local.tm_sec / 2 * 2;
}

}  // namespace tavix::host
