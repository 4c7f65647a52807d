#pragma once
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_options.h"
#include "console/line_helpers.h"
#include "dos/posix_dos.h"
#include "support/temp_dir.h"

namespace tavix::testing {

inline std::string Slurp(const std::filesystem::path& name) { return ReadFile(name); }

// A file in memory, in no folder, for a run's standard output or error.
inline int AnonymousFile() { return ::memfd_create("tavix-test-stream", MFD_CLOEXEC); }

// All that was written to a file from its start; closes it.
inline std::string ReadBackAndClose(int fd) {
  std::string bytes;
  char block[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  ::close(fd);
  return bytes;
}

// A batch run with its standard output and error caught in files of its own.
struct BatchRun {
  int status = -1;
  std::string out, err;
};

inline BatchRun RunWith(Dos& dos, const std::vector<std::string>& args, bool terminal = false) {
  const BatchOptions options = ParseBatchOptions(args);
  EXPECT_EQ(options.error, "");
  BatchStreams streams;
  streams.out = AnonymousFile();
  streams.err = AnonymousFile();
  EXPECT_GE(streams.out, 0);
  EXPECT_GE(streams.err, 0);
  streams.errIsTerminal = terminal;
  streams.today = {2024, 3, 9};
  BatchRun run;
  run.status = RunBatch(options, dos, streams);
  run.out = ReadBackAndClose(streams.out);
  run.err = ReadBackAndClose(streams.err);
  return run;
}

// The lines as the viewer's document cuts them out of the whole file at once.
inline std::vector<std::string> DocumentLines(const std::string& bytes) {
  std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
  if (block.size() % 2) block.push_back(0);
  const int n = CountLines(block, bytes.size());
  const auto last = TextEnd(block, block.size());
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    std::string line(static_cast<std::size_t>(LineLength(block, last, i)), ' ');
    CopyLine(line, block, i);
    lines.push_back(line);
  }
  return lines;
}

// A run as the program makes it, on Linux paths, over the test's folder.
inline BatchRun Run(const std::vector<std::string>& args, bool terminal = false) {
  PosixDos dos = DosHere(PosixDos::Paths::kLinux);
  return RunWith(dos, args, terminal);
}

}  // namespace tavix::testing
