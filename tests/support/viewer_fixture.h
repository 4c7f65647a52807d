#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "dos/posix_dos.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "viewer/tavix.h"

namespace tavix::testing {

// The whole program on the scripted machine, in a fresh current directory.
class ViewerFixture : public ::testing::Test {
 protected:
  ViewerFixture() {
    machine.Mouse().installed = true;
    program.SetToday({1991, 1, 5});
  }

  // Runs the program on a command tail (and the further files given) until it ends or the
  // script runs out. Returns how it ended, or nothing when the script ran out first.
  std::optional<ProgramEnd> Run(const std::string& tail, const std::vector<std::string>& more = {}) {
    try {
      return program.Run(tail, more);
    } catch (const ScriptEnded&) {
      return std::nullopt;
    }
  }

  std::string Row(int row, int from = 1, int to = kScreenCols) const { return RowText(machine.Video(), row, from, to); }
  std::uint8_t Attr(int row, int col) const { return machine.Video().Attr(row, col); }

  TempDir dir;
  PosixDos dos = dir.Dos();
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  Tavix program{con};
};

}  // namespace tavix::testing
