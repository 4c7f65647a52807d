#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "batch/batch_modes.h"

namespace tavix::batch {

// What one file of a run came to.
struct FileResult {
  Failure failure;
  bool idle = false;   // it had nothing to do (a repair that applied to nothing)
  bool drew = false;   // --cat has drawn something in this run
  std::string report;  // what the run writes to standard output for it once its turn is over
};

// The files of a run, one after another by the run itself, or over worker processes forked
// from it, each file's writes to standard output and error released in input order, as a
// serial run makes them.
struct FileRun {
  Session* session = nullptr;  // whose streams carry each file's writes
  std::size_t files = 0;
  int jobs = 1;
  // A file that only the run itself can read, in its turn: standard input, a FIFO, a device.
  std::function<bool(std::size_t)> here;
  // A file's work.
  std::function<FileResult(std::size_t)> work;
  // A file's turn has come, before any of its writes is released.
  std::function<void(std::size_t)> begin;
  // A file's writes are out; false stops the run there.
  std::function<bool(std::size_t, const FileResult&)> end;
};

// Runs the files; how many were ended before the run stopped (all, unless `end` stopped it).
// A worker killed by a signal kills the run by that signal once every file before its own is
// out, as the signal would have killed a serial run there.
std::size_t RunFiles(const FileRun& run);

}  // namespace tavix::batch
