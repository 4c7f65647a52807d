#pragma once
#include <fcntl.h>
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

// A batch run with its standard output and error caught in files beside the test's files.
struct BatchRun {
  int status = -1;
  std::string out, err;
};

inline BatchRun RunWith(Dos& dos, const std::vector<std::string>& args, bool terminal = false) {
  const BatchOptions options = ParseBatchOptions(args);
  EXPECT_EQ(options.error, "");
  char outName[] = "/tmp/tavix-batch-out-XXXXXX", errName[] = "/tmp/tavix-batch-err-XXXXXX";
  BatchStreams streams;
  streams.out = ::mkstemp(outName);
  streams.err = ::mkstemp(errName);
  streams.errIsTerminal = terminal;
  streams.today = {2024, 3, 9};
  BatchRun run;
  run.status = RunBatch(options, dos, streams);
  ::close(streams.out);
  ::close(streams.err);
  run.out = Slurp(outName);
  run.err = Slurp(errName);
  ::unlink(outName);
  ::unlink(errName);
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

inline BatchRun Run(const std::vector<std::string>& args, bool terminal = false) {
  PosixDos dos(PosixDos::Paths::kLinux);
  return RunWith(dos, args, terminal);
}

}  // namespace tavix::testing
