#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "batch/batch_io.h"
#include "batch/batch_test_support.h"
#include "dos/faulty_dos.h"
#include "picture/test_fonts.h"
#include "support/bounded_wait.h"
#include "support/sauce_fixture.h"
#include "support/signal_cases.h"

namespace tavix {
namespace {

using testing::Slurp;
using testing::TempDir;
using Args = std::vector<std::string>;

// Every file below the working directory with its bytes, and every folder.
std::map<std::string, std::string> Tree() {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
    tree[entry.path().string()] = entry.is_regular_file() ? Slurp(entry.path()) : "(folder)";
  return tree;
}

// ANSI art of `rows` rows in changing colours, some of them a full 80 columns wide.
std::string Art(std::mt19937& random, int rows) {
  std::string art;
  for (int r = 0; r < rows; ++r) {
    const int width = random() % 4 == 0 ? 80 : static_cast<int>(random() % 79);
    for (int c = 0; c < width; ++c) {
      if (random() % 6 == 0)
        art += "\x1b[" + std::to_string(30 + random() % 8) + ";" + std::to_string(40 + random() % 8) + "m";
      art += "\xb0\xb1\xb2\xdb abc@|"[random() % 10];
    }
    if (width < 80) art += "\r\n";
  }
  return art;
}

// Files of every kind a batch meets, named in an order that mixes them: PCBoard text with and
// without a record, ANSI art, an empty file, one missing, a folder, an output there already
// and the leftover of an interrupted run.
Args MakeFiles(const TempDir& dir) {
  std::filesystem::remove_all("in");
  std::filesystem::remove_all("out");
  dir.MakeDir("out");
  dir.Write("test.psf", testing::MakeTestFont(testing::TestFontShape()));
  std::mt19937 random(7);
  Args files;
  for (int i = 0; i < 36; ++i) {
    const std::string name = "in/f" + std::to_string(i) + (i % 3 == 0 ? ".ans" : ".pcb");
    switch (i % 9) {
      case 0: dir.Write(name, Art(random, 1 + static_cast<int>(random() % 60))); break;
      case 1: dir.Write(name, "@X1FHello\r\n@X07line two\n"); break;
      case 2: dir.Write(name, "text" + testing::SauceTail()); break;
      case 3: dir.Write(name, Art(random, 3) + "\x1a"); break;
      case 4: dir.Write(name, ""); break;
      case 5: break;  // missing
      case 6: dir.MakeDir(name); break;
      case 7: dir.Write(name, std::string(static_cast<std::size_t>(random() % 5000), 'x') + "\n\r\n"); break;
      case 8: dir.Write(name, "@X4Eno end"); break;
    }
    files.push_back(name);
  }
  for (const std::string ext : {".ANS", ".ASC", ".PNG", ".HTM", ".pip"}) {
    dir.Write("out/f8" + ext, "old");
    dir.Write("out/.f17" + ext + ".tavix-partial", "left");
  }
  dir.Write("in/.f16.pcb.tavix-partial", "left");
  // The same times in every run, for --info shows them.
  static const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& entry : std::filesystem::recursive_directory_iterator("in"))
    if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), when);
  return files;
}

struct JobsCase {
  const char* name;
  Args args;  // "FONT" stands for the test font
};

class BatchJobs : public ::testing::TestWithParam<JobsCase> {};

// Whatever the mode, a batch over several processes writes what the same batch writes alone,
// byte for byte: its outputs, its standard output and error (the progress line too), its status.
TEST_P(BatchJobs, WritesWhatASerialRunWrites) {
  TempDir dir;
  for (const bool terminal : {false, true}) {
    std::map<std::string, std::string> trees[2];
    testing::BatchRun runs[2];
    for (const int jobs : {1, 5}) {
      Args args = MakeFiles(dir);
      for (const std::string& a : GetParam().args) args.push_back(a == "FONT" ? "test.psf" : a);
      args.push_back("-j");
      args.push_back(std::to_string(jobs));
      runs[jobs > 1] = testing::Run(args, terminal);
      trees[jobs > 1] = Tree();
    }
    EXPECT_EQ(runs[1].status, runs[0].status) << terminal;
    EXPECT_EQ(runs[1].out, runs[0].out) << terminal;
    EXPECT_EQ(runs[1].err, runs[0].err) << terminal;
    EXPECT_EQ(trees[1], trees[0]) << terminal;
    // The cases fail some files and do others.
    EXPECT_EQ(runs[0].status, 1);
    EXPECT_NE(runs[0].err.find(" written, "), std::string::npos) << runs[0].err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BatchJobs,
    ::testing::Values(JobsCase{"Ansi", {"--ansi", "-d", "out"}}, JobsCase{"Ascii", {"--ascii", "-d", "out"}},
                      JobsCase{"ToPipe", {"--to", "pipe", "-d", "out"}},
                      JobsCase{"ToPcboardLossy", {"--to", "pcboard", "--lossy", "-d", "out", "--force"}},
                      JobsCase{"Png", {"--png", "--font", "FONT", "-d", "out"}},
                      JobsCase{"PngScaled", {"--png", "--font", "FONT", "--scale", "2", "-d", "out", "--force"}},
                      JobsCase{"PngThumbnail", {"--png", "--font", "FONT", "--thumbnail", "100", "-d", "out"}},
                      JobsCase{"PngPages", {"--png", "--font", "FONT", "--pages", "-d", "out"}},
                      JobsCase{"Gif", {"--gif", "--font", "FONT", "--scale", "2", "-d", "out"}},
                      JobsCase{"Html", {"--html", "-d", "out"}}, JobsCase{"Cat", {"--cat"}},
                      JobsCase{"CatMono", {"--cat", "-m", "--blink=ice"}}, JobsCase{"Info", {"--info"}},
                      JobsCase{"InfoJson", {"--info", "--json"}}, JobsCase{"FixInsert", {"--fix", "insert-crlf"}},
                      JobsCase{"FixLoneLfs", {"--fix", "crlf"}}, JobsCase{"FixSauce", {"--fix", "sauce"}},
                      JobsCase{"SauceSet", {"--sauce-set", "title=Jobs"}},
                      JobsCase{"FixDryRun", {"--fix", "add-eof", "-n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input among the files is read by the run itself, in its turn.
TEST(BatchJobs, StandardInputAmongTheFilesIsDrawnInItsTurn) {
  TempDir dir;
  dir.Write("a", "@X1Fa\r\n");
  dir.Write("b", "@X2Eb\r\n");
  // A pipe that has all of it, so that no writer of it is left for the workers to inherit.
  const auto fed = [](const Args& args) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], "@X4Cin\r\n", 8), 8);
    ::close(fds[1]);
    PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
    const auto run = testing::RunWith(dos, args, false, fds[0]);
    ::close(fds[0]);
    return run;
  };
  const auto serial = fed({"--cat", "a", "-", "b", "-", "a"});
  const auto parallel = fed({"--cat", "a", "-", "b", "-", "a", "-j", "3"});
  EXPECT_EQ(parallel.out, serial.out);
  EXPECT_EQ(parallel.err, serial.err);
  EXPECT_NE(serial.out.find("in"), std::string::npos);
  EXPECT_EQ(serial.err, "tavix: 5 written, 0 failed, 0 skipped\n");
}

// The summary: what was written, what failed, and what was skipped: a repair with nothing to
// do, or a file after standard output failed. A single file has none.
TEST(BatchJobs, TheSummaryCountsWrittenFailedAndSkippedFiles) {
  TempDir dir;
  for (const int jobs : {1, 3}) {
    const std::string j = std::to_string(jobs);
    dir.Write("ends", "a\r\n");
    dir.Write("bare", "a");
    dir.Write("also", "b");
    auto run = testing::Run({"--fix", "insert-crlf", "ends", "bare", "gone", "also", "-j", j});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: gone: No such file or directory\ntavix: 2 written, 1 failed, 1 skipped\n");
    EXPECT_EQ(Slurp("bare"), "a\r\n");
    run = testing::Run({"--fix", "remove-crlf", "ends", "bare", "-n", "-j", j});
    EXPECT_EQ(run.err, "tavix: 2 would be written, 0 failed, 0 skipped\n");
    run = testing::Run({"--info", "ends", "-j", j});
    EXPECT_EQ(run.err, "");
    // A record that already says so is skipped too.
    run = testing::Run({"--sauce-set", "title=T", "ends", "also", "-j", j});
    EXPECT_EQ(run.err, "tavix: 2 written, 0 failed, 0 skipped\n");
    run = testing::Run({"--sauce-set", "title=T", "ends", "also", "-j", j});
    EXPECT_EQ(run.err, "tavix: 0 written, 0 failed, 2 skipped\n");
  }
}

// Reads that come back in pieces of 4 KiB, a millisecond each.
class SlowDos : public FaultyDos {
 public:
  using FaultyDos::FaultyDos;
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return FaultyDos::Read(handle, buffer, std::min<std::uint32_t>(count, 4096), got);
  }
};

const std::string kDoc(4'000'000, 'x');
constexpr int kDocs = 3;

// A run of --ascii over kDocs slow documents into work/out on kDocs workers, in a child that
// has every ending signal as a fresh program has it.
pid_t StartSlowRun(int signal) {
  const pid_t child = testing::ForkTied();
  if (child != 0) return child;
  testing::FreshSignalState(signal);
  batch::InterruptCleanup cleanup;
  PosixDos posix = testing::DosHere(PosixDos::Paths::kLinux);
  SlowDos dos(posix);
  BatchStreams streams;
  streams.out = streams.err = ::open("log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Args args = {"--ascii", "-d", "work/out", "-j", std::to_string(kDocs)};
  for (int i = 0; i < kDocs; ++i) args.push_back("work/doc" + std::to_string(i));
  RunBatch(ParseBatchOptions(args), dos, streams);
  ::_exit(0);
}

void WriteDocs(const TempDir& dir) {
  for (int i = 0; i < kDocs; ++i) dir.Write("work/doc" + std::to_string(i), kDoc);
  dir.MakeDir("work/out");
}

// Until every worker has begun to fill its partial file.
::testing::AssertionResult WaitForPartials() {
  return testing::WaitUntil(
      "every worker to write",
      [] {
        int growing = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("work/out", ec))
          growing += entry.file_size(ec) > 0 ? 1 : 0;
        return growing == kDocs;
      },
      [] { return testing::Listing("work/out") + "; log: " + Slurp("log"); });
}

// The workers of a run, in the order they were made.
std::vector<pid_t> WorkersOf(pid_t run) {
  std::vector<pid_t> pids;
  std::istringstream list(
      testing::ReadFile("/proc/" + std::to_string(run) + "/task/" + std::to_string(run) + "/children"));
  for (pid_t pid = 0; list >> pid;) pids.push_back(pid);
  std::sort(pids.begin(), pids.end());
  return pids;
}

// Starts a slow run as a fresh program with `signal` finds it, waits until each of its workers
// writes, strikes it (`strike` gets the run and its workers) and waits for the run to end: its
// status, and its workers.
struct Struck {
  int status = 0;
  std::vector<pid_t> workers;
};
Struck StrikeSlowRun(int signal, const std::function<void(pid_t, const std::vector<pid_t>&)>& strike) {
  Struck struck;
  const pid_t child = StartSlowRun(signal);
  EXPECT_GE(child, 0);
  if (child < 0) return struck;
  testing::ChildReaper reaper{child};
  EXPECT_TRUE(WaitForPartials());
  struck.workers = WorkersOf(child);
  EXPECT_EQ(struck.workers.size(), static_cast<std::size_t>(kDocs));
  strike(child, struck.workers);
  if (testing::WaitChild(child, struck.status)) reaper.pid = 0;
  return struck;
}

bool KilledBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

class BatchJobsInterrupt : public ::testing::TestWithParam<int> {};

// A signal to the run while its workers write: each removes its own partial file, the run
// waits for them and dies by that signal, and nothing is left but the inputs.
TEST_P(BatchJobsInterrupt, EveryWorkerRemovesItsPartialOutput) {
  const int signal = GetParam();
  TempDir dir;
  WriteDocs(dir);
  const Struck run = StrikeSlowRun(signal, [&](pid_t child, const auto&) { ::kill(child, signal); });
  EXPECT_TRUE(KilledBy(run.status, signal)) << " status " << run.status;
  EXPECT_EQ(testing::Listing("work/out"), "work/out: empty");
  for (int i = 0; i < kDocs; ++i) EXPECT_EQ(Slurp("work/doc" + std::to_string(i)), kDoc);
}

INSTANTIATE_TEST_SUITE_P(Ending, BatchJobsInterrupt, ::testing::ValuesIn(testing::EndingSignalCases()),
                         [](const auto& info) { return testing::SignalName(info.param); });

// A worker killed on the first file kills the run there, as the signal would have killed a
// serial run: the other workers are stopped and leave nothing.
TEST(BatchJobsInterrupt, AWorkerKilledOnTheFirstFileEndsTheRunBySignal) {
  TempDir dir;
  WriteDocs(dir);
  const Struck run = StrikeSlowRun(SIGTERM, [](pid_t, const std::vector<pid_t>& workers) {
    if (!workers.empty()) ::kill(workers.front(), SIGTERM);
  });
  EXPECT_TRUE(KilledBy(run.status, SIGTERM)) << " status " << run.status;
  EXPECT_EQ(testing::Listing("work/out"), "work/out: empty");
}

// A run killed outright cannot clean up, but its workers, told by the system, still do.
TEST(BatchJobsInterrupt, TheWorkersOfARunKilledOutrightRemoveTheirPartialOutputs) {
  TempDir dir;
  WriteDocs(dir);
  const Struck run = StrikeSlowRun(SIGKILL, [](pid_t child, const auto&) { ::kill(child, SIGKILL); });
  EXPECT_TRUE(KilledBy(run.status, SIGKILL)) << " status " << run.status;
  EXPECT_TRUE(testing::WaitUntil(
      "the workers to end",
      [&] {
        for (const pid_t pid : run.workers)
          if (::kill(pid, 0) == 0 && testing::ProcessState(pid).find("state Z") == std::string::npos) return false;
        return true;
      },
      [] { return testing::Listing("work/out"); }));
  EXPECT_EQ(testing::Listing("work/out"), "work/out: empty");
}

}  // namespace
}  // namespace tavix
