// Time from opening the file dialog to its first complete picture, beside `ls -f` on the
// same directory: 10,000 files, and 600 subdirectories.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "dos/posix_dos.h"
#include "filedialog/file_dialog.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"

namespace {

using namespace tavix;
using Clock = std::chrono::steady_clock;

// Odd, so that the median is a run that has as many faster as slower ones: index 3 of the sorted
// seven.
constexpr int kRuns = 7;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One dialog on a fresh DOS layer (nothing cached); stops the clock at its first input poll,
// when the scan's picture is on the screen.
double DialogOpening() {
  // All of these are built before the clock starts, so only the dialog call is timed.
  PosixDos dos;
  ScriptedBackend backend;
  Machine machine(backend, dos);
  machine.Mouse().installed = true;
  Console con(machine);
  Clock::time_point shown{};
  // The script first notes the time, then supplies Escape (27). What the dialog does after that
  // key is not counted, since the result uses `shown` and not the return of the call.
  backend.Then([&](Machine&) { shown = Clock::now(); }).Char(27);
  std::string spec = "*.*", last;
  std::uint8_t field = 0x1E;
  bool pointer = false;
  const Clock::time_point start = Clock::now();
  FILEDIALOG(con, -1, spec, 0x30, 0x3B, field, 1, -2, 0, -1, -1, last, pointer);
  return Millis(shown - start);
}

double Ls(const std::filesystem::path& dir) {
  // The -f option lists without sorting, and the output is discarded, so no terminal slows it. The
  // quotes hold only for a path without a single quote, as the ones made in main are.
  const std::string command = "ls -f '" + dir.string() + "' > /dev/null";
  const Clock::time_point start = Clock::now();
  // std::system goes through a shell, so the time includes starting the shell and ls. A failure is
  // only reported; its time still counts.
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ls failed\n");
  return Millis(Clock::now() - start);
}

void Measure(const char* what, const std::filesystem::path& dir) {
  // The dialog's spec "*.*" names no directory, so the current one decides what it lists.
  std::filesystem::current_path(dir);
  std::vector<double> dialog, ls;
  for (int i = 0; i < kRuns; ++i) {
    // The two take turns, so a change in machine load during the runs falls on both.
    dialog.push_back(DialogOpening());
    ls.push_back(Ls(dir));
  }
  std::printf("%-22s dialog to first picture %8.2f ms   ls -f %8.2f ms   (medians of %d)\n", what,
              Median(dialog), Median(ls), kRuns);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/tavix-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  // Taken only now, because mkdtemp has written the real name over the X's.
  const std::filesystem::path root = tmpl;
  const std::filesystem::path files = root / "files", dirs = root / "dirs";
  std::filesystem::create_directories(files);
  std::filesystem::create_directories(dirs);
  // Each temporary stream creates an empty file and closes it at once, so open descriptors do not
  // pile up.
  for (int i = 0; i < 10000; ++i) std::ofstream(files / ("file" + std::to_string(i) + ".txt"));
  for (int i = 0; i < 600; ++i) std::filesystem::create_directory(dirs / ("dir" + std::to_string(i)));

  Measure("10,000 files", files);
  Measure("600 subdirectories", dirs);

  // The last Measure left the process inside the tree, so it steps out before the tree is removed.
  std::filesystem::current_path("/");
  std::filesystem::remove_all(root);
  return 0;
}
