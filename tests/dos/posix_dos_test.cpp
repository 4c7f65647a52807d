/*
 * Exercises the DOS file layer against real files: tests make entries in a temporary tree with
 * POSIX calls, reach them through a PosixDos by DOS or Linux paths, then compare error codes,
 * names and bytes with what the host holds. Both sides meet in the process's current directory, so
 * a relative name given to mkdir and one given to the layer start from the same place, and
 * ChangeDir moves both. Error codes are part of the contract, as callers tell a missing file from
 * a missing folder by them. Where a refusal is expected, the host side is often examined
 * afterwards, because a call may return an error and still have left something behind.
 */
#include "dos/posix_dos.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "dos/temp_tree.h"
#include "support/bounded_wait.h"
#include "support/ownership.h"

namespace tavix {
namespace {

// Joins the temporary tree of the base class to one DOS layer per test. The helpers turn results
// into plain strings, so that a table of cases can hold successes and failures side by side.
class DosPosix : public testing::TempTreeTest {
 protected:
  // The whole file through the DOS layer, or "error N".
  std::string ReadAll(std::string_view path) {
    std::uint16_t handle = 0;
    // Mode 0x40 is read access (low bits 0) with sharing "deny none" (4 in the high digit), so
    // this open adds no restriction for handles the test holds at the same time.
    if (int error = dos.Open(path, 0x40, handle)) return "error " + std::to_string(error);
    // One Read of at most 4096 bytes: a longer file would come back cut off, so tests using this
    // helper keep their files small. The string is then trimmed to the count reported.
    std::string text(4096, '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(dos.Read(handle, text.data(), text.size(), got), 0);
    dos.Close(handle);
    return text.substr(0, got);
  }
  // Gives each match as its DOS name and two hex digits of attribute, such as "SUB 10" for a
  // directory or "README 20" for a file with the archive bit. The loop stops at the first nonzero
  // code, whatever it is, so an empty list does not tell "no match" from "no such path"; tests
  // that care call FindFirst themselves.
  std::vector<std::string> Listing(std::string_view spec, std::uint8_t mask) {
    std::vector<std::string> names;
    FindState state;
    FindEntry found;
    for (int error = dos.FindFirst(spec, mask, state, found); error == 0; error = dos.FindNext(state, found)) {
      char attr[4];
      std::snprintf(attr, sizeof attr, "%02X", found.attr);
      names.push_back(found.name + " " + attr);
    }
    return names;
  }

  // Initialised after the base class is constructed, so dir_ is ready when it is asked for the
  // layer.
  PosixDos dos = dir_.Dos();
};

TEST_F(DosPosix, ListsRegularFilesAndDirectoriesWithDosNames) {
  Put("New User File.pcb", "long");
  Put("readme", "lower");
  Put("README", "upper");
  Put("caf\xc3\xa9.txt", "accent");
  Put(".hidden", "");
  Put("big", std::string(1234, 'x'));
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  ASSERT_EQ(::symlink("nowhere", "dead"), 0);
  testing::MakeSocket("socket");
  // The pipe, the dead link, the socket and this link to it must all be absent from the listings
  // below, while "Link", which leads to a regular file, is listed as one.
  ASSERT_EQ(::symlink("socket", "zero"), 0);
  ASSERT_EQ(::symlink("big", "Link"), 0);

  // Mask 0x16 adds hidden (0x02), system (0x04) and directory (0x10) entries. The order is that of
  // the host names by byte value, capitals before small letters: "Sub" precedes "big", and
  // "readme" comes last as README~1 because "README" holds the plain name. In aliases, spaces and
  // non-ASCII letters drop out: "New User File" becomes NEWUSE~1 and the accented name CAF~1.
  EXPECT_EQ(Listing("*.*", 0x16),
            (std::vector<std::string>{". 10", ".. 10", "HIDDEN~1 22", "LINK 20", "NEWUSE~1.PCB 20", "README 20",
                                      "SUB 10", "BIG 20", "CAF~1.TXT 20", "README~1 20"}));
  // With mask 0 the hidden file and the directories go. A "*" without a dot matches only names
  // that have no extension, which leaves out NEWUSE~1.PCB and CAF~1.TXT.
  EXPECT_EQ(Listing("*", 0), (std::vector<std::string>{"LINK 20", "README 20", "BIG 20", "README~1 20"}));
  EXPECT_EQ(Listing("*.PCB", 0), (std::vector<std::string>{"NEWUSE~1.PCB 20"}));
  EXPECT_TRUE(Listing("*.XYZ", 0x16).empty());

  FindState state;
  FindEntry found;
  ASSERT_EQ(dos.FindFirst("LINK", 0, state, found), 0);
  // The size is that of "big", where the link leads, not the length of the link itself.
  EXPECT_EQ(found.size, 1234u);
  // DOS stores file times in steps of two seconds and counts years from 1980, so an odd second or
  // an earlier year could not be represented.
  EXPECT_EQ(found.second % 2, 0);
  EXPECT_GE(found.year, 1980);
  // Three kinds of failure stay apart: a pattern without matches, a plain name that does not
  // exist, and a folder that does not exist.
  EXPECT_EQ(dos.FindFirst("*.XYZ", 0, state, found), doserr::kNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("missing", 0, state, found), doserr::kFileNotFound);
  EXPECT_EQ(dos.FindFirst("nodir\\*.*", 0, state, found), doserr::kPathNotFound);
  EXPECT_EQ(dos.FindFirst("New User File.pcb", 0, state, found), 0);  // a host spelling is found too
  EXPECT_EQ(found.name, "NEWUSE~1.PCB");
}

TEST_F(DosPosix, EveryNameOpensItsOwnFile) {
  Put("readme", "lower");
  Put("README", "upper");
  Put("New User File.pcb", "long");
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  Put("Sub/inner.txt", "inner");
  ASSERT_EQ(::mkdir("SUB", 0755), 0);
  Put("SUB/inner.txt", "twin");
  // An exact host spelling wins, so "readme" and "README" each open their own file. Other
  // spellings go by DOS name without regard to case: "ReadMe" is README and gives "upper", and
  // "sub" is the directory SUB, not "Sub", whose DOS name is SUB~1. A long host name in other
  // letter case is found too.
  const std::pair<const char*, const char*> cases[] = {
      {"Sub\\inner.txt", "inner"},   {"SUB\\inner.txt", "twin"},
      {"SUB~1\\INNER.TXT", "inner"}, {"README", "upper"},
      {"readme", "lower"},           {"README~1", "lower"},
      {"readme~1", "lower"},         {"ReadMe", "upper"},
      {"NEWUSE~1.PCB", "long"},      {"new user file.PCB", "long"},
      {"sub\\INNER.TXT", "twin"},    {"SUB/inner.txt", "twin"},
      {"sub\\..\\readme", "lower"},  {".\\Sub\\.\\inner.txt", "inner"},
  };
  for (auto [path, text] : cases) EXPECT_EQ(ReadAll(path), text) << path;
  EXPECT_EQ(ReadAll(DosRoot() + "\\SUB\\INNER.TXT"), "twin");
  // Error 3 means that the way to the file fails: a wrong drive, a missing folder, or a file used
  // as a folder. Error 2 is kept for a last component that is missing from an existing folder.
  EXPECT_EQ(ReadAll("D:\\readme"), "error 3");
  EXPECT_EQ(ReadAll("nosuch\\readme"), "error 3");
  EXPECT_EQ(ReadAll("readme\\x"), "error 3");
  EXPECT_EQ(ReadAll("nosuch"), "error 2");
  // Climbing above the drive's root is an error here, unlike POSIX, where ".." in "/" stays in
  // "/".
  EXPECT_EQ(ReadAll("C:\\..\\etc\\passwd"), "error 3");
}

TEST_F(DosPosix, WhatIsNotARegularFileCannotBeOpened) {
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  ASSERT_EQ(::symlink("nowhere", "dead"), 0);
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  std::uint16_t handle = 0;
  // Opening a FIFO for reading would block without a writer.
  EXPECT_EQ(dos.Open("pipe", 0x40, handle), doserr::kFileNotFound);
  // A write-only open of a FIFO would wait for a reader just as a read waits for a writer, so both
  // directions are tried.
  EXPECT_EQ(dos.Open("pipe", 0x01, handle), doserr::kFileNotFound);
  MakeDevices();
  EXPECT_EQ(dos.Open("C:\\DEV\\ZERO", 0x40, handle), doserr::kFileNotFound);
  EXPECT_EQ(dos.Open("dead", 0x40, handle), doserr::kFileNotFound);
  // A directory gets a different code from the FIFO and the dead link, which are reported as if
  // they were not there.
  EXPECT_EQ(dos.Open("Sub", 0x40, handle), doserr::kAccessDenied);
  Put("file", "x");
  // Malformed modes are refused although the file exists: 0x03 has access value 3, past read/write
  // (2), and 0x50 has sharing value 5, past deny none (4).
  EXPECT_EQ(dos.Open("file", 0x03, handle), doserr::kInvalidAccess);
  EXPECT_EQ(dos.Open("file", 0x50, handle), doserr::kInvalidAccess);
}

TEST_F(DosPosix, CreateNewNeverReplacesOrFollows) {
  Put("readme", "keep");
  Put("Long Name.txt", "keep");
  ASSERT_EQ(::symlink("target", "dead"), 0);
  std::uint16_t handle = 0;
  // Each existing entry is tried by host spelling and by DOS name or other letter case. Creating
  // "dead" by following the link would make "target", which is why its absence is checked below.
  for (const char* name : {"readme", "README", "LONGNA~1.TXT", "long name.TXT", "dead", "DEAD"})
    EXPECT_EQ(dos.CreateNew(name, handle), doserr::kFileExists) << name;
  EXPECT_EQ(Slurp("readme"), "keep");
  EXPECT_EQ(Slurp("Long Name.txt"), "keep");
  EXPECT_FALSE(std::filesystem::exists("target"));

  ASSERT_EQ(dos.CreateNew("Out File.ans", handle), 0);
  std::uint32_t written = 0;
  EXPECT_EQ(dos.Write(handle, "abc", 3, written), 0);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(Slurp("Out File.ans"), "abc");  // created with the name as given
  EXPECT_EQ(ReadAll("OUTFIL~1.ANS"), "abc");
  // The handle was closed just above, so a second close must report it as invalid and not succeed
  // quietly.
  EXPECT_EQ(dos.Close(handle), doserr::kInvalidHandle);
  EXPECT_EQ(dos.CreateNew("nodir\\x", handle), doserr::kPathNotFound);
  // A device, a FIFO or a socket is no file, but its name is taken all the same.
  testing::MakeFifo("pipe");
  EXPECT_EQ(dos.CreateNew("PIPE", handle), doserr::kFileExists);
  MakeDevices();
  EXPECT_EQ(dos.CreateNew("C:\\DEV\\FULL", handle), doserr::kFileExists);
  // Counts directory entries up to the default-constructed end iterator, which skips "." and "..".
  // A host-side create under the DOS spelling would add a third entry on a case-sensitive file
  // system.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Root() / "dev"), {}), 2);  // no dev/FULL
}

TEST_F(DosPosix, ReadOnlyFilesRefuseWriting) {
  Put("locked", "data");
  ASSERT_EQ(::chmod("locked", 0444), 0);
  std::vector<std::string> names;
  FindState state;
  FindEntry found;
  ASSERT_EQ(dos.FindFirst("locked", 0, state, found), 0);
  // The read-only attribute follows from mode 0444, which has no write bit.
  EXPECT_EQ(found.attr, dosattr::kArchive | dosattr::kReadOnly);
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Open("locked", 0x02, handle), doserr::kAccessDenied);  // even for root
  EXPECT_EQ(dos.Open("locked", 0x01, handle), doserr::kAccessDenied);
  // POSIX would allow this unlink, as it asks for write permission on the folder and not on the
  // file; the refusal has to come from the layer's reading of the attribute.
  EXPECT_EQ(dos.Delete("locked"), doserr::kAccessDenied);
  EXPECT_EQ(ReadAll("locked"), "data");
}

TEST_F(DosPosix, SharingModesAreHonouredBetweenOpens) {
  Put("shared", "x");
  std::uint16_t first = 0, second = 0;
  ASSERT_EQ(dos.Open("shared", 0x12, first), 0);  // read/write, deny all
  EXPECT_EQ(dos.Open("shared", 0x40, second), doserr::kAccessDenied);
  // Open itself returns the general "access denied"; the exact cause is available only through
  // ExtendedError.
  EXPECT_EQ(dos.ExtendedError(), doserr::kSharingViolation);
  dos.Close(first);
  EXPECT_EQ(dos.Open("shared", 0x40, second), 0);
  dos.Close(second);

  // Two readers that deny writing live together; a writer is kept out.
  ASSERT_EQ(dos.Open("shared", 0x20, first), 0);
  ASSERT_EQ(dos.Open("shared", 0x20, second), 0);
  std::uint16_t third = 0;
  // 0x41 asks to write and denies nothing itself, yet the deny-write of the handles already open
  // is enough to keep it out.
  EXPECT_EQ(dos.Open("shared", 0x41, third), doserr::kAccessDenied);
  dos.Close(first);
  dos.Close(second);
  // A file open for writing cannot be opened denying write.
  ASSERT_EQ(dos.Open("shared", 0x41, first), 0);
  // The check works in both directions: 0x22 would deny the write access that the first handle
  // already has. The 0x40 open after it passes, since neither side denies what the other does.
  EXPECT_EQ(dos.Open("shared", 0x22, second), doserr::kAccessDenied);
  EXPECT_EQ(dos.Open("shared", 0x40, second), 0);
}

TEST_F(DosPosix, HandlesRunOut) {
  Put("f", "");
  std::uint16_t handle = 0;
  for (int i = 0; i < PosixDos::kMaxHandles; ++i) ASSERT_EQ(dos.Open("f", 0x40, handle), 0) << i;
  // Handles are given out in rising order without gaps, so the last one is the first plus the
  // maximum less one.
  EXPECT_EQ(handle, PosixDos::kFirstHandle + PosixDos::kMaxHandles - 1);
  EXPECT_EQ(dos.Open("f", 0x40, handle), doserr::kTooManyHandles);
  // With the table full, handle 5 becomes the only free slot, so the next open must return exactly
  // that number.
  EXPECT_EQ(dos.Close(5), 0);
  EXPECT_EQ(dos.Open("f", 0x40, handle), 0);
  EXPECT_EQ(handle, 5);
}

TEST_F(DosPosix, SeekWriteAndTruncate) {
  Put("f", "0123456789");
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("f", 0x02, handle), 0);
  std::uint64_t position = 0;
  std::uint32_t n = 0;
  // Origin 2 counts from the end: 10 - 3 = 7. Writing "X" there moves the position to 8, and the
  // zero-length write then cuts the file to 8 bytes, dropping the "89" at the end.
  EXPECT_EQ(dos.Seek(handle, 2, -3, position), 0);
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(dos.Write(handle, "X", 1, n), 0);
  EXPECT_EQ(dos.Write(handle, nullptr, 0, n), 0);  // length becomes the position
  // The origins are 0 for start, 1 for current position and 2 for end; 3 is none of them.
  EXPECT_EQ(dos.Seek(handle, 3, 0, position), doserr::kInvalidFunction);
  dos.Close(handle);
  EXPECT_EQ(Slurp("f"), "0123456X");
}

TEST_F(DosPosix, SeeksAndSizesPastFourGibibytes) {
  Put("big", "");
  // 5 GiB and 7 bytes, so neither the size nor the offsets near the end fit in 32 bits. The file
  // is sparse, and a file system that cannot hold it skips the test.
  const off_t size = (5ll << 30) + 7;
  if (::truncate("big", size) != 0) GTEST_SKIP() << "no sparse file of 5 GiB here";
  FindState state;
  FindEntry found;
  ASSERT_EQ(dos.FindFirst("big", 0, state, found), 0);
  EXPECT_EQ(found.size, static_cast<std::uint64_t>(size));
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("big", 0x02, handle), 0);
  std::uint64_t position = 0;
  std::uint32_t n = 0;
  EXPECT_EQ(dos.Seek(handle, 2, -2, position), 0);
  EXPECT_EQ(position, static_cast<std::uint64_t>(size - 2));
  EXPECT_EQ(dos.Write(handle, "XY", 2, n), 0);
  // Offset 0x100000000 is the first one past 32 bits. Cut to 32 bits it would be 0, and "Z" would
  // land at the start of the file.
  EXPECT_EQ(dos.Seek(handle, 0, 0x100000000, position), 0);
  EXPECT_EQ(dos.Write(handle, "Z", 1, n), 0);
  EXPECT_EQ(dos.Seek(handle, 0, -1, position), doserr::kInvalidFunction);
  dos.Close(handle);
  std::ifstream in("big", std::ios::binary);
  std::string bytes(2, ' ');
  in.seekg(size - 2).read(bytes.data(), 2);
  EXPECT_EQ(bytes, "XY");
  // Reads across the 4 GiB border: the last byte below it is still an untouched zero, the first
  // above it is "Z". The length in the expected string is needed because a plain literal would end
  // at its leading zero byte.
  in.seekg(0xFFFFFFFF).read(bytes.data(), 2);
  EXPECT_EQ(bytes, std::string("\0Z", 2));
}

// A file made to take another's place has that file's mode and, where the process may set
// them, its owner and group from the start; the replacement is one rename, through a link to
// what it points to, never over a directory or a device.
TEST_F(DosPosix, TemporariesTakeTheirPlaceWhole) {
  ASSERT_EQ(::mkdir("real", 0755), 0);
  Put("real/Doc", "old");
  // Mode 0604 differs from the 0644 that the common umask 022 gives a new file, so a match shows
  // that the mode was taken from the old file.
  const testing::Ownership owned{0604};
  owned.Give("real/Doc");
  ASSERT_EQ(::symlink("real/Doc", "link"), 0);
  std::string temp;
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.CreateTemp("LINK", temp, handle), 0);
  // Beside the file the link points to, by a DOS path.
  const std::optional<std::string> host = dos.HostPathOf(temp);
  ASSERT_TRUE(host) << temp;
  EXPECT_EQ(std::filesystem::path(*host).parent_path(), std::filesystem::canonical(root_ / "real"));
  EXPECT_EQ(temp.substr(0, 3), "C:\\");
  // Checked before the first write, so the new content is never in a file with other rights.
  owned.Expect(*host);
  std::uint32_t n = 0;
  ASSERT_EQ(dos.Write(handle, "new", 3, n), 0);
  ASSERT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(dos.Replace(temp, "link"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("link"));
  EXPECT_EQ(Slurp("real/Doc"), "new");
  // One entry left means that the temporary itself became Doc, and no copy stayed beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("real"), {}), 1);

  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  ASSERT_EQ(::mkdir("Dir", 0755), 0);
  for (const char* target : {"pipe", "Dir"}) {
    // Nothing is named "doc" here: a temporary can also be made for a target that does not exist
    // yet. Deleting it after the refused Replace shows that the failure left it in place.
    ASSERT_EQ(dos.CreateTemp("doc", temp, handle), 0) << target;
    dos.Close(handle);
    EXPECT_EQ(dos.Replace(temp, target), doserr::kAccessDenied) << target;
    EXPECT_EQ(dos.Delete(temp), 0);
  }
  EXPECT_EQ(dos.CreateTemp("Dir", temp, handle), doserr::kAccessDenied);
  EXPECT_EQ(dos.CreateTemp("nodir\\x", temp, handle), doserr::kPathNotFound);
}

// Traced from system call to system call, a temporary is never more open than the file it is
// to replace, and open to no one but its owner until it has that file's owner and group: no
// one may open it meanwhile to read what goes into it later.
TEST_F(DosPosix, ATemporaryIsNeverMoreOpenThanItsFileForAMoment) {
  Put("secret", "s");
  const testing::Ownership owned{0640};
  owned.Give("secret");
  const pid_t child = testing::ForkTied();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status 77 tells the parent that tracing is not permitted. The child leaves by _exit so
    // that it runs none of the test program's exit handlers, and otherwise hands back CreateTemp's
    // error code as its status, 0 for success.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(77);
    ::raise(SIGSTOP);
    ::umask(022);
    PosixDos traced = dir_.Dos();
    std::string temp;
    std::uint16_t handle = 0;
    ::_exit(traced.CreateTemp("secret", temp, handle));
  }
  testing::ChildReaper reaper{child};
  int status = 0;
  ASSERT_TRUE(testing::WaitChild(child, status));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    // The child has been waited for, so its number may go to another process; clearing it keeps
    // the reaper from acting on that one.
    reaper.pid = 0;
    GTEST_SKIP() << "no ptrace here";
  }
  ASSERT_TRUE(WIFSTOPPED(status));
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_EXITKILL);
  std::vector<std::string> open;
  int stops = 0;
  // PTRACE_SYSCALL lets the child run to the next entry into or return from a system call, then
  // stops it, so the folder can be examined between any two steps. The null last argument delivers
  // no signal, which also swallows the initial SIGSTOP. The loop ends when the child exits.
  while (::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 && ::waitpid(child, &status, 0) == child &&
         WIFSTOPPED(status)) {
    ++stops;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      struct stat st {};
      if (entry.path().filename() == "secret" || ::lstat(entry.path().c_str(), &st) != 0) continue;
      const mode_t mode = st.st_mode & 0777;
      // Without root the process cannot give files away, so ownership is counted as right and only
      // the mode is judged.
      const bool owners = !owned.root || (st.st_uid == owned.uid && st.st_gid == owned.gid);
      // With a wanted mode of 0640, 0600 passes at any time, 0644 fails for the extra read bit,
      // and 0640 fails while owner or group is still wrong, since the group bit would then admit
      // the wrong group. The mode is recorded in decimal: 0644 shows as 420.
      if ((mode & ~owned.mode) != 0 || ((mode & 077) != 0 && !owners))
        open.push_back(entry.path().filename().string() + " " + std::to_string(mode));
    }
  }
  if (WIFEXITED(status) || WIFSIGNALED(status)) reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Without a single stop the list of offenders would be empty and prove nothing.
  EXPECT_GT(stops, 0);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(open.empty()) << open.front();
  owned.Expect(".secret.tavix-partial");
}

// A rename takes only a name that nothing has: no file, no link, no other spelling of one.
TEST_F(DosPosix, RenameNeverReplaces) {
  Put("new", "new");
  Put("Old Name.txt", "old");
  ASSERT_EQ(::symlink("nowhere", "dead"), 0);
  for (const char* taken : {"Old Name.txt", "OLDNAM~1.TXT", "old name.TXT", "dead", "DEAD"})
    EXPECT_EQ(dos.Rename("new", taken), doserr::kFileExists) << taken;
  EXPECT_EQ(dos.Rename("new", "nodir\\x"), doserr::kPathNotFound);
  EXPECT_EQ(dos.Rename("new", "fresh"), 0);
  EXPECT_EQ(Slurp("fresh"), "new");
  EXPECT_EQ(Slurp("Old Name.txt"), "old");
  // The source name is gone, and nothing appeared where the dead link points, so no rename went
  // through it.
  EXPECT_FALSE(std::filesystem::exists("new") || std::filesystem::exists("nowhere"));
  PosixDos linux = dir_.Dos(PosixDos::Paths::kLinux);
  EXPECT_EQ(linux.Rename("fresh", "dead"), doserr::kFileExists);
  // With Linux paths the backslash is an ordinary character: this makes one file called "a\b" and
  // needs no folder "a".
  EXPECT_EQ(linux.Rename("fresh", "a\\b"), 0);
  EXPECT_EQ(Slurp("a\\b"), "new");
}

// With Linux paths every name is taken as cat takes it.
TEST_F(DosPosix, LinuxPathsAreTakenAsGiven) {
  PosixDos linux = dir_.Dos(PosixDos::Paths::kLinux);
  Put("a\\b.pcb", "backslash");
  ASSERT_EQ(::mkdir("a", 0755), 0);
  Put("a/b.pcb", "sub");
  Put("x.pcb", "lower");
  Put("New User.pcb", "long");
  Put("q*.pcb", "star");
  // ReadAll is tied to the fixture's DOS-path layer, so the Linux-path layer needs a reader of its
  // own.
  auto read = [&](std::string_view path) {
    std::uint16_t handle = 0;
    if (int error = linux.Open(path, 0x40, handle)) return "error " + std::to_string(error);
    std::string text(64, '\0');
    std::uint32_t got = 0;
    linux.Read(handle, text.data(), static_cast<std::uint32_t>(text.size()), got);
    linux.Close(handle);
    return text.substr(0, got);
  };
  const std::pair<std::string, std::string> cases[] = {
      {"a\\b.pcb", "backslash"}, {"a/b.pcb", "sub"},       {"./a/../x.pcb", "lower"},
      {"q*.pcb", "star"},        {"X.PCB", "error 2"},     {"NEWUSE~1.PCB", "error 2"},
      {"A\\B.PCB", "error 2"},   {"C:\\x.pcb", "error 2"}, {root_.string() + "/x.pcb", "lower"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(read(path), text) << path;

  FindState state;
  FindEntry found;
  // The star is part of the name and not a pattern, so the search finds one file and then ends.
  // "*.pcb" finds nothing, although several files end that way.
  ASSERT_EQ(linux.FindFirst("q*.pcb", 0x16, state, found), 0);
  EXPECT_EQ(found.name, "q*.pcb");
  EXPECT_EQ(linux.FindNext(state, found), doserr::kNoMoreFiles);
  EXPECT_EQ(linux.FindFirst("*.pcb", 0x16, state, found), doserr::kFileNotFound);

  std::uint16_t handle = 0;
  ASSERT_EQ(linux.CreateNew("X.PCB", handle), 0);  // beside x.pcb: another name
  linux.Close(handle);
  EXPECT_EQ(linux.CreateNew("x.pcb", handle), doserr::kFileExists);
  EXPECT_EQ(linux.CreateNew("no/such", handle), doserr::kPathNotFound);
  EXPECT_EQ(linux.Delete("X.PCB"), 0);
  EXPECT_EQ(Slurp("x.pcb"), "lower");
  EXPECT_EQ(linux.ChangeDir("a"), 0);
  EXPECT_EQ(std::filesystem::current_path(), root_ / "a");
}

// Two entries never share a DOS name, also when a real name takes an alias handed out before.
TEST_F(DosPosix, ARealNameTakesARememberedAliasFromNoOne) {
  Put("longername.txt", "long");
  // This listing hands LONGER~1.TXT to the long name, which the layer may remember; the loop then
  // brings in a real file of that name and expects the alias to move to LONGER~2.TXT.
  EXPECT_EQ(Listing("*.TXT", 0), std::vector<std::string>{"LONGER~1.TXT 20"});
  EXPECT_EQ(ReadAll("LONGER~1.TXT"), "long");
  for (const char* real : {"LONGER~1.TXT", "longer~1.txt"}) {
    SCOPED_TRACE(real);
    Put(real, "real");
    std::vector<std::string> names = Listing("*.TXT", 0);
    // The host order differs between the rounds: "LONGER~1.TXT" sorts before "longername.txt", but
    // "longer~1.txt" sorts after it, as "~" is above "n". Sorting makes one expected list serve
    // both.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LONGER~1.TXT 20", "LONGER~2.TXT 20"}));
    EXPECT_EQ(ReadAll("LONGER~1.TXT"), "real");
    EXPECT_EQ(ReadAll("LONGER~2.TXT"), "long");
    std::filesystem::remove(real);
  }
}

// A DOS layer over a root (the tests' own folders) makes drive C: of it and changes nothing
// outside it, by no path and through no link; what lies outside may still be read. The folder
// outside may be one whose name begins with the root's.
class DosPosixRoot : public DosPosix, public ::testing::WithParamInterface<const char*> {};

TEST_P(DosPosixRoot, NothingOutsideTheRootIsChanged) {
  // "jailbreak" begins with "jail", so a root check that compared only leading characters would
  // take it for a folder inside.
  const std::string beside = GetParam();
  ASSERT_EQ(::mkdir("jail", 0755), 0);
  ASSERT_EQ(::mkdir(beside.c_str(), 0755), 0);
  Put(beside + "/file", "kept");
  // A link's target is resolved from the folder holding the link, so "../" leads from jail to its
  // sibling.
  ASSERT_EQ(::symlink(("../" + beside).c_str(), "jail/out"), 0);
  ASSERT_EQ(::symlink(("../" + beside + "/file").c_str(), "jail/link"), 0);
  const std::string outside = (root_ / beside).string();
  // Run after each layer's attempts: the content shows that nothing was written, the count that
  // nothing was added or removed.
  auto untouched = [&] {
    EXPECT_EQ(Slurp(beside + "/file"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(beside), {}), 1);
  };
  PosixDos jailed(PosixDos::Paths::kDos, (root_ / "jail").string());
  std::uint16_t handle = 0;
  ASSERT_EQ(jailed.CreateNew("C:\\MADE", handle), 0);  // C:\ is the root, not the current directory
  jailed.Close(handle);
  EXPECT_TRUE(std::filesystem::exists("jail/MADE"));
  std::string dir;
  ASSERT_EQ(jailed.GetCurrentDir(0, dir), 0);
  EXPECT_EQ(dir, "");  // the process's current directory lies outside: the root stands for it
  EXPECT_EQ(jailed.CreateNew("C:\\..\\" + beside + "\\NEW", handle), doserr::kPathNotFound);
  EXPECT_EQ(jailed.ChangeDir(".."), doserr::kPathNotFound);
  EXPECT_EQ(jailed.CreateNew("OUT\\NEW", handle), doserr::kAccessDenied);
  EXPECT_EQ(jailed.Open("LINK", 0x02, handle), doserr::kAccessDenied);
  EXPECT_EQ(jailed.Open("LINK", 0x01, handle), doserr::kAccessDenied);
  EXPECT_EQ(jailed.Delete("OUT\\FILE"), doserr::kAccessDenied);
  std::string temp;
  EXPECT_EQ(jailed.CreateTemp("LINK", temp, handle), doserr::kPathNotFound);  // no DOS path leads there
  ASSERT_EQ(jailed.CreateTemp("MADE", temp, handle), 0);
  jailed.Close(handle);
  EXPECT_EQ(jailed.Replace(temp, "LINK"), doserr::kAccessDenied);
  EXPECT_EQ(jailed.Replace(temp, "OUT\\FILE"), doserr::kAccessDenied);
  // Moving a file out of the outside folder changes that folder too, so the source is checked as
  // well as the target.
  EXPECT_EQ(jailed.Replace("OUT\\FILE", "MOVED"), doserr::kAccessDenied);
  ASSERT_EQ(jailed.Open("OUT\\FILE", 0x40, handle), 0);  // reading is no change
  jailed.Close(handle);
  untouched();

  // Relative Linux paths start from the current directory, the parent of jail, hence the "jail/"
  // in front of names inside the root.
  PosixDos linux(PosixDos::Paths::kLinux, (root_ / "jail").string());
  EXPECT_EQ(linux.CreateNew(outside + "/new", handle), doserr::kAccessDenied);
  EXPECT_EQ(linux.CreateNew(beside + "/new", handle), doserr::kAccessDenied);  // from the current directory
  EXPECT_EQ(linux.CreateNew("jail/out/new", handle), doserr::kAccessDenied);
  EXPECT_EQ(linux.Open(outside + "/file", 0x01, handle), doserr::kAccessDenied);
  EXPECT_EQ(linux.Open("jail/link", 0x02, handle), doserr::kAccessDenied);
  EXPECT_EQ(linux.Delete("jail/out/file"), doserr::kAccessDenied);
  EXPECT_EQ(linux.Replace("jail/MADE", outside + "/file"), doserr::kAccessDenied);
  EXPECT_EQ(linux.Replace("jail/MADE", "jail/out/new"), doserr::kAccessDenied);
  // Both names lie inside the root, but the source is a link that leads out of it, and that is
  // enough for a refusal.
  EXPECT_EQ(linux.Replace("jail/link", "jail/moved"), doserr::kAccessDenied);
  EXPECT_EQ(linux.CreateTemp(outside + "/file", temp, handle), doserr::kAccessDenied);
  EXPECT_EQ(linux.CreateTemp("jail/link", temp, handle), doserr::kAccessDenied);
  ASSERT_EQ(linux.Open(outside + "/file", 0x40, handle), 0);
  linux.Close(handle);
  ASSERT_EQ(linux.CreateNew("jail/new", handle), 0);
  linux.Close(handle);
  // The same call succeeds when both ends are inside, so the refusals above are not a blanket one.
  EXPECT_EQ(linux.Replace("jail/new", "jail/MADE"), 0);
  untouched();
}

// The parameter becomes the suffix of the test's name, where only letters, digits and underscores
// are allowed; a new value must keep to that.
INSTANTIATE_TEST_SUITE_P(Beside, DosPosixRoot, ::testing::Values("outside", "jailbreak"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(DosPosix, CurrentDirectoryInDosForm) {
  ASSERT_EQ(::mkdir("Long Directory", 0755), 0);
  ASSERT_EQ(::mkdir("Long Directory/bbs", 0755), 0);
  EXPECT_EQ(dos.ChangeDir("long directory\\BBS"), 0);
  std::string dir;
  ASSERT_EQ(dos.GetCurrentDir(0, dir), 0);
  // The result has neither drive nor leading backslash, as DOS reports it, so a backslash is put
  // in front below to make it absolute. WORK is the test's own folder, one level under the root of
  // C:.
  EXPECT_EQ(dir, "WORK\\LONGDI~1\\BBS");
  EXPECT_EQ(dos.ChangeDir("..\\.."), 0);
  EXPECT_EQ(std::filesystem::current_path(), root_);
  EXPECT_EQ(dos.ChangeDir("\\" + dir), 0);  // the reported form leads back
  EXPECT_EQ(std::filesystem::current_path(), root_ / "Long Directory" / "bbs");

  // Failed changes must leave the current directory where it was, which the check after them
  // confirms.
  EXPECT_EQ(dos.ChangeDir("missing"), doserr::kPathNotFound);
  EXPECT_EQ(dos.ChangeDir("C:\\.."), doserr::kPathNotFound);
  EXPECT_EQ(std::filesystem::current_path(), root_ / "Long Directory" / "bbs");
  EXPECT_EQ(dos.ChangeDir("C:\\"), 0);
  // Drive numbers here are 0 for the current drive, 3 for C: and 4 for D:, while CurrentDrive
  // counts from 0 for A: and so gives 2 for C:.
  ASSERT_EQ(dos.GetCurrentDir(3, dir), 0);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(dos.GetCurrentDir(4, dir), doserr::kInvalidDrive);
}

TEST_F(DosPosix, OneDriveOfPositiveSize) {
  std::uint32_t bytes = 0;
  EXPECT_EQ(dos.DiskSize(0, bytes), 0);
  EXPECT_GT(bytes, 0u);
  // The size is held to the largest signed 32-bit value, so a bigger disk does not look negative
  // to a program that reads it as signed.
  EXPECT_LE(bytes, 0x7FFFFFFFu);
  EXPECT_EQ(dos.DiskSize(4, bytes), doserr::kInvalidDrive);
  EXPECT_EQ(dos.CurrentDrive(), 2);
  // In the zero-based count 3 is D:, which does not exist; the selection is ignored and C: stays
  // current.
  dos.SelectDrive(3);
  EXPECT_EQ(dos.CurrentDrive(), 2);
}

// A descriptor's bytes from where it stands to its end: a pipe's, a file's from a point, a
// large file's (mapped); every one read-only, as nothing can write it back.
TEST_F(DosPosix, ADescriptorIsReadWhole) {
  // 9 MiB with a different last byte, so that a result short of the end or wrong there shows up.
  std::string large(9u << 20, 'x');
  large.back() = 'y';
  Put("large", large);
  Put("small", "0123456789");
  // The open function runs only when its case is reached, and the descriptor it returns is closed
  // by the loop.
  struct Case {
    const char* name;
    std::function<int()> open;
    std::string bytes;
    std::uint8_t attr;
  };
  int pipeFds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::string piped;
  for (int i = 0; i < 20000; ++i) piped += "line " + std::to_string(i) + "\r\n";  // more than a pipe holds
  // The text is 228,890 bytes, above the usual 64 KiB of a Linux pipe, so the write blocks until
  // the reader drains it and needs its own thread. Closing the write end afterwards is what gives
  // the reader its end of file.
  std::thread writer([&] {
    ASSERT_EQ(::write(pipeFds[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    ::close(pipeFds[1]);
  });
  const Case cases[] = {
      {"pipe", [&] { return pipeFds[0]; }, piped, dosattr::kReadOnly},
      {"small file, part read",
       [] {
         const int fd = ::open("small", O_RDONLY);
         ::lseek(fd, 4, SEEK_SET);
         return fd;
       },
       "456789", dosattr::kReadOnly | dosattr::kArchive},
      {"large file", [] { return ::open("large", O_RDONLY); }, large, dosattr::kReadOnly | dosattr::kArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = c.open();
    FileBytes bytes;
    FindEntry details;
    ASSERT_EQ(ReadDescriptorWhole(fd, bytes, details), 0);
    ::close(fd);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.begin()), bytes.size), c.bytes);
    // The size counts the bytes delivered, not those of the file: the part-read file of 10 bytes,
    // standing at 4, reports 6.
    EXPECT_EQ(details.size, c.bytes.size());
    EXPECT_EQ(details.attr, c.attr);
    EXPECT_GE(details.year, 2020);
  }
  // Joined only after the loop, since the writer cannot finish before the pipe case has been read.
  writer.join();

  FileBytes bytes;
  FindEntry details;
  const int dirFd = ::open(".", O_RDONLY | O_DIRECTORY);
  // Failures come back as errno values here, not as the DOS error codes used by the layer's
  // methods.
  EXPECT_EQ(ReadDescriptorWhole(dirFd, bytes, details), EISDIR);
  ::close(dirFd);
  EXPECT_EQ(ReadDescriptorWhole(-1, bytes, details), EBADF);
}

}  // namespace
}  // namespace tavix
