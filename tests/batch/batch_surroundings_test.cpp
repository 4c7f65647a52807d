// What a run's surroundings do to it: inputs that are no plain files, loops of links, full and
// read-only file systems, and memory that runs out.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <thread>

#include "batch/batch_io.h"
#include "batch/batch_test_support.h"
#include "dos/faulty_dos.h"
#include "support/private_mount.h"
#include "support/sauce_fixture.h"
#include "support/special_files.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;
using testing::Slurp;
using testing::TempDir;

std::string Fields(std::string line) {
  // The name, date, time and attributes of a stream stay empty: only its bytes count.
  for (int i = 0; i < 6; ++i) line = line.substr(line.find('\t') + 1);
  return line;
}

// Writes `bytes` into the FIFO `path` once a reader has it open; gives up after ten seconds
// without one, so that a run that never opens it cannot hang the test.
std::thread Feeder(const std::string& path, const std::string& bytes) {
  return std::thread([path, bytes] {
    int fd = -1;
    for (int i = 0; i < 10'000 && fd < 0; ++i) {
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    batch::WriteAll(fd, bytes);
    ::close(fd);
  });
}

// A FIFO, and a pipe by its /proc/self/fd name (what a shell's <(...) hands over), are read as
// cat reads them: each reading mode gives what it gives for a file of the same bytes. Nothing
// can mend them.
TEST(BatchNamedStreams, AreReadAsCatReadsThem) {
  TempDir dir;
  const std::string bytes = "@X1Fhello\r\nworld\r\n\x1a";
  dir.Write("doc", bytes);
  testing::MakeFifo("fifo");
  const testing::IgnoredSigpipe ignored;
  for (const Args& mode : {Args{"--ascii"}, Args{"--cat", "-m"}, Args{"--info"}}) {
    const std::string expected = testing::Run({mode[0], mode.back(), "doc"}).out;
    for (const bool named : {true, false}) {
      SCOPED_TRACE(mode[0] + (named ? " fifo" : " pipe"));
      int fds[2] = {-1, -1};
      std::string path = "fifo";
      std::thread feeder;
      if (named) {
        feeder = Feeder(path, bytes);
      } else {
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        path = "/proc/self/fd/" + std::to_string(fds[0]);
        feeder = std::thread([&] {
          batch::WriteAll(fds[1], bytes);
          ::close(fds[1]);
        });
      }
      const auto run = testing::Run({mode[0], mode.back(), path});
      feeder.join();
      if (!named) ::close(fds[0]);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(mode[0] == "--info" ? Fields(run.out) : run.out, mode[0] == "--info" ? Fields(expected) : expected);
    }
  }
  const auto run = testing::Run({"--fix", "add-eof", "fifo"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavix: fifo: Not a regular file\n");
}

// A file of /proc has no length to seek to: --info reads it through, --fix names it.
TEST(BatchNamedStreams, AFileOfProcIsReadThrough) {
  TempDir dir;
  auto run = testing::Run({"--info", "/proc/self/status"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\tNo\tNo\t"), std::string::npos) << run.out;
  run = testing::Run({"--fix", "add-eof", "/proc/self/status"});
  EXPECT_EQ(run.err, "tavix: /proc/self/status: Not a regular file\n");
}

TEST(BatchInputs, ALoopOfLinksIsNamedAsOne) {
  TempDir dir;
  std::filesystem::create_symlink("loop", "loop");
  for (const Args& mode : {Args{"--ascii"}, Args{"--cat"}, Args{"--info"}, Args{"--fix", "add-eof"}}) {
    Args args = mode;
    args.push_back("loop");
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: loop: Too many levels of symbolic links\n") << mode[0];
  }
}

// The number of entries of a folder, as a report line.
std::string EntriesOf(const std::filesystem::path& folder) {
  return "entries " + std::to_string(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A disk that fills up says so, whether the first write fits in part or not at all, and keeps
// no part of the output.
TEST(BatchSurroundings, AFullDiskIsNamedAsOne) {
  TempDir dir;
  dir.Write("doc", std::string(300'000, 'x'));
  for (const bool full : {true, false}) {
    const int result = testing::InPrivateMount(
        dir.Path() / "small", "size=64k", false,
        [full] {
          if (!full) return;
          const int fd = ::open("small/filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
          const std::string block(4096, 'f');
          while (::write(fd, block.data(), block.size()) > 0) {}
          ::close(fd);
        },
        [] {
          const auto run = testing::Run({"--ascii", "doc", "-o", "small/out"});
          std::ofstream("log") << run.status << " " << run.err << EntriesOf("small");
          return 0;
        });
    if (result == -1) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Slurp("log"),
              std::string("1 tavix: small/out: No space left on device\n") + (full ? "entries 1" : "entries 0"));
  }
}

// What the system refused is said in its own words, whatever the locale, with the file it
// refused: inputs that are missing, unreadable or folders, and outputs on a full disk.
TEST(BatchSurroundings, SystemErrorsAreInTheSystemsWords) {
  TempDir dir;
  dir.Write("doc", "@X1Ftext\r\n");
  dir.Write("locked", "text");
  ASSERT_EQ(::chmod("locked", 0), 0);
  dir.MakeDir("folder");
  struct Case {
    std::string file, words;
  };
  std::vector<Case> inputs = {{"missing", "No such file or directory"},
                              {"no/such/file", "No such file or directory"},
                              {"doc/below", "Not a directory"},
                              {"folder", "Is a directory"}};
  if (::geteuid() != 0) inputs.push_back({"locked", "Permission denied"});  // root reads it anyway
  for (const Args& mode : {Args{"--ansi"}, Args{"--to", "avatar"}, Args{"--cat"}, Args{"--info"}, Args{"--html"},
                           Args{"--fix", "add-eof"}}) {
    for (const Case& c : inputs) {
      Args args = mode;
      args.push_back(c.file);
      const auto run = testing::Run(args);
      EXPECT_EQ(run.status, 1) << mode[0] << " " << c.file;
      EXPECT_EQ(run.err, "tavix: " + c.file + ": " + c.words + "\n") << mode[0];
    }
  }
  for (const Args& mode : {Args{"--ascii"}, Args{"--to", "avatar"}, Args{"--html"}}) {
    Args args = mode;
    args.insert(args.end(), {"doc", "-o", "/dev/full"});
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 1) << mode[0];
    EXPECT_EQ(run.err, "tavix: /dev/full: No space left on device\n") << mode[0];
  }
  PosixDos dos = testing::DosHere(PosixDos::Paths::kLinux);
  const auto run = testing::RunWith(dos, {"--cat", "doc"}, false, -1, [](BatchStreams& streams) {
    ::close(streams.out);
    streams.out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavix: standard output: No space left on device\n");
}

// On a read-only file system a dry run promises nothing, and what is to be made beside a file
// names the folder that refuses it.
TEST(BatchSurroundings, AReadOnlyFileSystemIsNamedAndNothingIsPromised) {
  TempDir dir;
  dir.Write("doc", "text");
  const int result = testing::InPrivateMount(
      dir.Path() / "ro", "size=64k", true,
      [] {
        std::ofstream("ro/doc.pcb") << "text";
        std::ofstream("ro/art.pcb") << "art" + testing::SauceTail();
      },
      [] {
        std::ofstream log("log");
        for (const Args& args :
             {Args{"--fix", "add-eof", "--dry-run", "ro/doc.pcb"},
              Args{"--fix", "insert-crlf", "--dry-run", "ro/art.pcb"}, Args{"--fix", "insert-crlf", "ro/art.pcb"},
              Args{"--ascii", "doc", "-o", "ro/out"}, Args{"--ascii", "doc", "-o", "ro/doc.pcb", "--force"}}) {
          const auto run = testing::Run(args);
          log << run.status << " " << run.out << run.err;
        }
        return 0;
      });
  if (result == -1) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Slurp("log"),
            "1 tavix: ro/doc.pcb: Cannot be written (read-only)\n"
            "1 tavix: ro: Read-only file system\n"
            "1 tavix: ro: Read-only file system\n"
            "1 tavix: ro: Read-only file system\n"
            "1 tavix: ro: Read-only file system\n");
}

// Memory that runs out at the n-th read.
class ShortOfMemory : public FaultyDos {
 public:
  ShortOfMemory(Dos& inner, int n) : FaultyDos(inner), n_(n) {}
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override {
    if (++reads_ == n_) throw std::bad_alloc();
    return FaultyDos::Read(handle, buffer, count, got);
  }

 private:
  int n_, reads_ = 0;
};

// Out of memory at a run's last read, when its output or temporary is there to be removed, a
// file fails as any other failure does: said, its partial output removed, the old file of
// --force kept, the next file done.
TEST(BatchSurroundings, RunningOutOfMemoryFailsTheFileAndLeavesNothing) {
  TempDir dir;
  const std::pair<Args, std::string> cases[] = {
      {{"--ascii", "doc", "-o", "new"}, "tavix: doc: Out of memory\n"},
      {{"--ascii", "doc", "-d", "out", "--force"}, "tavix: doc: Out of memory\n"},
      {{"--fix", "insert-crlf", "art"}, "tavix: art: Out of memory\n"},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(args[0] + " " + args[2]);
    auto files = [&] {
      dir.Write("doc", std::string(200'000, 'x'));
      dir.Write("art", "text" + testing::SauceTail());
      dir.Write("out/doc.ASC", "old");
      std::filesystem::remove("new");
    };
    files();
    PosixDos posix = dir.Dos(PosixDos::Paths::kLinux);
    FaultyDos counting(posix);
    ASSERT_EQ(testing::RunWith(counting, args).status, 0);
    files();
    ShortOfMemory dos(posix, counting.Calls(DosOp::Read));
    const auto run = testing::RunWith(dos, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(Slurp("out/doc.ASC"), "old");
    EXPECT_EQ(Slurp("art"), "text" + testing::SauceTail());
    EXPECT_EQ(EntriesOf("."), "entries 3");
    EXPECT_EQ(EntriesOf("out"), "entries 1");
  }
  // The files after it are done.
  PosixDos posix = dir.Dos(PosixDos::Paths::kLinux);
  ShortOfMemory dos(posix, 1);
  const auto run = testing::RunWith(dos, {"--ascii", "doc", "art", "-d", "out", "--force"});
  EXPECT_EQ(run.err, "tavix: doc: Out of memory\ntavix: 1 written, 1 failed, 0 skipped\n");
  EXPECT_EQ(Slurp("out/art.ASC").substr(0, 4), "text");
}

}  // namespace
}  // namespace tavix
