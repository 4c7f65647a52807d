/*
 * Confines host paths to one directory by comparing resolved paths. The root is resolved once at
 * construction, so Below can compare plain text as long as its argument is resolved too; Holds
 * does that resolving first.
 */
#include "dos/host_root.h"

#include <cerrno>
#include <cstdlib>

namespace tavix {

std::optional<std::string> RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

HostRoot::HostRoot(const std::string& dir) : dir_(RealPath(dir).value_or(dir)) {}

std::optional<std::string> HostRoot::Below(const std::string& real) const {
  // The whole file system needs its own case: "/" already ends in the slash that the boundary
  // check below expects after the prefix.
  if (IsWhole()) return real == "/" ? std::string() : real;
  if (real.compare(0, dir_.size(), dir_) != 0) return std::nullopt;
  if (real.size() == dir_.size()) return std::string();
  if (real[dir_.size()] != '/') return std::nullopt;  // /tmp/ab is not below /tmp/a
  return real.substr(dir_.size());
}

bool HostRoot::Holds(const std::string& host) const {
  if (IsWhole()) return true;
  std::optional<std::string> real = RealPath(host);
  // Relies on errno as realpath left it, so nothing may come between the two calls.
  if (!real && errno == ENOENT) {
    const std::size_t slash = host.rfind('/');
    real = RealPath(slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash));
    if (!real) return true;
  }
  return real && Below(*real).has_value();
}

}  // namespace tavix
