#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_options.h"
#include "dos/posix_dos.h"
#include "support/document_lines.h"
#include "support/temp_dir.h"

namespace tavix::testing {

inline std::string Slurp(const std::filesystem::path& name) { return ReadFile(name); }

// A batch run with its standard output and error caught in files beside the test's files.
struct BatchRun {
  int status = -1;
  std::string out, err;
};

// `adjust` may change the surroundings before the run.
inline BatchRun RunWith(Dos& dos, const std::vector<std::string>& args, bool terminal = false,
                        const std::function<void(BatchStreams&)>& adjust = {}) {
  const BatchOptions options = ParseBatchOptions(args);
  EXPECT_EQ(options.error, "");
  char outName[] = "/tmp/tavix-batch-out-XXXXXX", errName[] = "/tmp/tavix-batch-err-XXXXXX";
  BatchStreams streams;
  streams.out = ::mkstemp(outName);
  streams.err = ::mkstemp(errName);
  streams.errIsTerminal = terminal;
  streams.today = {2024, 3, 9};
  if (adjust) adjust(streams);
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

inline BatchRun Run(const std::vector<std::string>& args, bool terminal = false) {
  PosixDos dos(PosixDos::Paths::kLinux);
  return RunWith(dos, args, terminal);
}

}  // namespace tavix::testing
