#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "batch/batch_io.h"
#include "batch/batch_test_support.h"
#include "dos/faulty_dos.h"
#include "export/xtoansi.h"

namespace tavix {
namespace {

using testing::Slurp;
using testing::TempDir;

// Reads that come back in pieces of the sizes `size` picks, after `pause` each.
class ChoppedDos : public FaultyDos {
 public:
  ChoppedDos(Dos& inner, std::function<std::uint32_t()> size, std::chrono::microseconds pause = {})
      : FaultyDos(inner), size_(std::move(size)), pause_(pause) {}
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override {
    if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
    return FaultyDos::Read(handle, buffer, std::min(count, size_()), got);
  }

 private:
  std::function<std::uint32_t()> size_;
  std::chrono::microseconds pause_;
};

// The whole batch path, read in random pieces, writes what EXPORT writes: the document's
// lines, each converted whole, each ended by CR LF. Files of single bytes meet every rule at
// every cut; files of codes and line ends, most of them whole, also run long between cuts.
TEST(BatchConvert, RandomFilesReadInRandomPiecesConvertAsTheDocumentsLines) {
  TempDir dir;
  std::mt19937 random(11);
  const std::string alphabet = std::string(24, 'a') + "@@@XX1F8\r\r\r\n\n" + std::string("\0\0\x1a", 3);
  const std::vector<std::string> tokens = {"@X1F", "@X8F", "@X0E", "@X88", "@XF0", "@X7", "@X", "@", "@x1f", "@XG1",
                                           "@X1g", "@@X1F", "\r\n", "\r\n", "\r\n", "\r", "\r@X1F", std::string(1, '\0'),
                                           "\x1a", "ab", std::string(21, 't'), "@USER@"};
  for (int round = 0; round < 600; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      bytes.assign(random() % 400, ' ');
      for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    } else {
      for (int n = static_cast<int>(random() % 300); n > 0; --n) bytes += tokens[random() % tokens.size()];
    }
    dir.Write("doc", bytes);
    for (int mode : {kExportAnsi, kExportAscii}) {
      std::string expected;
      LineConverter converter(mode);  // one for the document, as the blink carries across lines
      for (const std::string& line : testing::DocumentLines(bytes)) {
        converter.Feed(expected, line);
        converter.EndLine(expected);
        expected += "\r\n";
      }
      PosixDos posix = dir.Dos(PosixDos::Paths::kLinux);
      const std::uint32_t most = std::array<std::uint32_t, 3>{7, 70, 5000}[random() % 3];
      ChoppedDos dos(posix, [&] { return 1 + static_cast<std::uint32_t>(random() % most); });
      const auto run = testing::RunWith(dos, {mode == kExportAnsi ? "--ansi" : "--ascii", "doc"});
      ASSERT_EQ(run.status, 0);
      ASSERT_EQ(run.out, expected) << ::testing::PrintToString(bytes);
    }
  }
}

// A run killed while it writes leaves neither its output nor --force's temporary behind,
// keeps the file --force was to replace, and dies by the signal it got.
TEST(BatchInterrupt, ASignalRemovesThePartialOutputAndEndsTheRunByThatSignal) {
  TempDir dir;
  dir.Write("doc", std::string(4'000'000, 'x'));
  dir.Write("kept", "old");
  struct Case {
    int signal;
    const char* dest;
    bool force;
  };
  for (const Case c : {Case{SIGTERM, "new", false}, Case{SIGINT, "new", false}, Case{SIGHUP, "new", true},
                       Case{SIGTERM, "kept", true}}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      batch::InterruptCleanup cleanup;
      PosixDos posix = dir.Dos(PosixDos::Paths::kLinux);
      ChoppedDos dos(posix, [] { return 4096u; }, std::chrono::microseconds(1000));
      BatchStreams streams;
      streams.out = streams.err = testing::AnonymousFile();
      std::vector<std::string> args = {"--ascii", "doc", "-o", c.dest};
      if (c.force) args.push_back("--force");
      RunBatch(ParseBatchOptions(args), dos, streams);
      ::_exit(0);
    }
    // Signalled once the output has begun to grow.
    auto written = [] {
      for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "doc" && entry.path().filename() != "kept" && entry.file_size() > 0) return true;
      return false;
    };
    for (int i = 0; i < 5000 && !written(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(::kill(child, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal << " " << c.dest << " " << status;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2) << c.dest;
    EXPECT_EQ(Slurp("kept"), "old");
  }
}

}  // namespace
}  // namespace tavix
