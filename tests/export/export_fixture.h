#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "dos/faulty_dos.h"
#include "dos/posix_dos.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace tavix::testing {

// The export code on the scripted machine over a real directory, with injectable faults.
class ExportFixture : public ::testing::Test {
 protected:
  ExportFixture() {
    // A screen where every cell differs from its neighbours, so that any cell put back
    // wrongly shows.
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) {
        machine.Video().Char(r, c) = static_cast<std::uint8_t>('a' + (r * 3 + c) % 26);
        machine.Video().Attr(r, c) = static_cast<std::uint8_t>((r * 7 + c * 5) % 128);
      }
    background = machine.Video();
  }

  std::string Row(int row, int from = 1, int to = kScreenCols) const { return RowText(machine.Video(), row, from, to); }
  std::uint8_t Attr(int row, int col) const { return machine.Video().Attr(row, col); }

  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Sounded(const std::vector<int>& tones) const {
    for (const auto& s : backend.Sounds())
      if (s.hz == tones) return true;
    return false;
  }
  static inline const std::vector<int> kTone8 = {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700};
  static inline const std::vector<int> kTone2 = {200};

  TempDir dir;
  PosixDos dos = dir.Dos();
  FaultyDos faulty{dos};
  ScriptedBackend backend;
  Machine machine{backend, faulty};
  Console con{machine};
  VideoPage background;
};

}  // namespace tavix::testing
