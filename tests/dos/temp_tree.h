#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace tavix::testing {

// A fresh directory under /tmp made the current directory for one test; the previous current
// directory comes back afterwards.
class TempTreeTest : public ::testing::Test {
 protected:
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Slurp(const std::string& path) { return ReadFile(path); }
  // The temporary directory as a DOS path, e.g. C:\TMP\TAVIX-~1.
  std::string DosRoot() const { return "C:" + root_.string(); }

  TempDir dir_;
  std::filesystem::path root_ = dir_.Path();
};

}  // namespace tavix::testing
