#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/special_files.h"
#include "support/temp_dir.h"

namespace tavix::testing {

// A fresh TempDir for one test, its working directory the current one; the previous current
// directory comes back afterwards.
class TempTreeTest : public ::testing::Test {
 protected:
  static void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static std::string Slurp(const std::string& path) { return ReadFile(path); }
  // The working directory as a DOS path.
  std::string DosRoot() const { return TempDir::kDosPath; }
  // C:\DEV as the tests' devices: "zero" a socket and "full" a FIFO.
  void MakeDevices() const {
    std::filesystem::create_directory(dir_.Root() / "dev");
    MakeSocket((dir_.Root() / "dev/zero").string());
    MakeFifo((dir_.Root() / "dev/full").string());
  }

  TempDir dir_;
  std::filesystem::path root_ = dir_.Path();
};

}  // namespace tavix::testing
