#pragma once
#include <optional>
#include <string>

namespace tavix {

// The path with every link and "." or ".." resolved, when it names something.
std::optional<std::string> RealPath(const std::string& path);

// The host directory that drive C: stands for, and outside which a PosixDos changes nothing,
// through links neither: it creates, writes, renames and removes only within. The program's
// root is the whole file system; a test gives its own temporary folder, so that even a faulty
// path never harms the host's files or devices.
class HostRoot {
 public:
  // `dir` is taken through its links; one that cannot be resolved is kept as given.
  explicit HostRoot(const std::string& dir = "/");

  const std::string& Dir() const { return dir_; }
  bool IsWhole() const { return dir_ == "/"; }
  // Where a real (link-free) host path lies below the root: "" for the root itself,
  // "/A/B" for a place below it; nothing for a place outside.
  std::optional<std::string> Below(const std::string& real) const;
  // Whether what `host` names lies within the root, through every link; for a name not there
  // (yet), whether its directory does. A path whose directory is missing cannot reach out and
  // passes, so that the caller reports its own error for it.
  bool Holds(const std::string& host) const;

 private:
  std::string dir_;
};

}  // namespace tavix
