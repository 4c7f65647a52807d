#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/memory_dos.h"

namespace tavix {

// One entry of a MemoryDos: a file, a directory or something that is neither.
struct MemoryDos::Node {
  enum class Kind { kFile, kDir, kOther };
  Kind kind = Kind::kDir;
  std::shared_ptr<std::string> data;  // a file's bytes, shared with the handles open on it
  bool readOnly = false;
  Access access;
  Stamp stamp;
  std::map<std::string, std::unique_ptr<Node>> children;  // by host name, in byte order
  std::map<std::string, std::string> aliases;             // handed out here in this run
  bool stale = true;                                      // the names below no longer match the children
  std::vector<std::string> listed;                        // host names of the files and directories
  std::vector<std::string> dosNames;                      // their DOS names, in the same order

  bool IsFile() const { return kind == Kind::kFile; }
  bool IsDir() const { return kind == Kind::kDir; }
};

}  // namespace tavix
