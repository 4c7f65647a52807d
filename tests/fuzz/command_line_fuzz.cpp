// Target for the command line: arguments (the input split at its NULs) read by getopt_long the
// same way each time, every item taken from an argument, and both parsers give an answer.
#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "document/command_options.h"
#include "fuzz/fuzz_check.h"
#include "viewer/linux_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  const std::vector<tavix::GivenOption> given = tavix::ReadCommandLine(args);
  const std::vector<tavix::GivenOption> again = tavix::ReadCommandLine(args);
  FUZZ_CHECK(given.size() == again.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    FUZZ_CHECK(given[i].id == again[i].id && given[i].value == again[i].value && given[i].name == again[i].name);
    if (given[i].id == tavix::Opt::kError) {
      FUZZ_CHECK(!given[i].value.empty());
      continue;
    }
    // An operand is an argument; a value the end of one (-oOUT, --output=OUT) or the next.
    bool found = false;
    for (const std::string& arg : args)
      found = found || (arg.size() >= given[i].value.size() &&
                        arg.compare(arg.size() - given[i].value.size(), std::string::npos, given[i].value) == 0);
    FUZZ_CHECK(found);
  }
  const tavix::BatchOptions batch = tavix::ParseBatchOptions(args);
  FUZZ_CHECK(batch.help || !batch.error.empty() || batch.mode != tavix::BatchOptions::kNone);
  const tavix::LinuxCommandLine view = tavix::ParseLinuxCommandLine(args, [](const std::string&) { return false; });
  FUZZ_CHECK((view.action == tavix::LinuxCommandLine::kUsageError) == !view.error.empty());
  return 0;
}
