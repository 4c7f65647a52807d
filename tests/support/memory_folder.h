#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "dos/memory_dos.h"

namespace tavix::testing {

// The working directory of a MemoryDos, C:\WORK unless told otherwise, made the current one:
// as for a user, C:\ lies above it. Set up by host names below it, as a TempDir is.
class MemoryFolder {
 public:
  explicit MemoryFolder(MemoryDos& dos, std::string name = "WORK") : dos_(dos), name_(std::move(name)) {
    dos_.MakeDir(name_);
    dos_.SetCurrentDir(name_);
  }

  // As host paths of the fake drive: "/WORK", and "/" for C:\.
  std::filesystem::path Path() const { return "/" + name_; }
  std::filesystem::path Root() const { return "/"; }
  // The host path from C:\ of a name below the folder, for the set-up calls of MemoryDos.
  std::string Below(std::string_view relative) const { return name_ + "/" + std::string(relative); }
  void Write(std::string_view relative, std::string_view bytes) const { dos_.Write(Below(relative), bytes); }
  void MakeDir(std::string_view relative) const { dos_.MakeDir(Below(relative)); }

 private:
  MemoryDos& dos_;
  std::string name_;
};

}  // namespace tavix::testing
