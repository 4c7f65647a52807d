#include "export/repairs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dos/faulty_dos.h"
#include "dos/posix_dos.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::TempDir;

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The flags as the panel reads them from the file.
EndingFlags FlagsOf(const std::string& bytes) {
  return EndingFlagsOf(bytes.size() < 3 ? std::string(kUnreadLastBytes) : bytes.substr(bytes.size() - 3));
}

int RunRepair(Dos& dos, int choice, const std::string& name) {
  FileServices files(dos);
  const EndingFlags flags = FlagsOf(Contents(name));
  return choice == 1 ? RepairEndOfFile(files, dos, name, flags) : RepairCrLf(files, dos, name, flags);
}

struct RepairCase {
  const char* name;
  int choice;
  std::string before, after;
};

const RepairCase kRepairs[] = {
    {"AddEof", 1, "text", "text\x1A"},
    {"AddEofToEmpty", 1, "", "\x1A"},
    {"AddEofAfterTwoMarks", 1, "a\x1A\x1A", "a\x1A\x1A\x1A"},
    {"RemoveEof", 1, "text\r\n\x1A", "text\r\n"},
    {"InsertCrLf", 2, "text", "text\r\n"},
    {"InsertCrLfInShortFile", 2, "a", "a\r\n"},
    {"InsertCrLfAfterCrLfLetter", 2, "ab\r\nx", "ab\r\nx\r\n"},
    {"InsertCrLfBeforeMark", 2, "text\x1A", "text\r\n\x1A"},
    {"RemoveCrLf", 2, "text\r\n", "text"},
    {"RemoveLfCr", 2, "text\n\r", "text"},
    {"RemoveCrLfBeforeMark", 2, "text\r\n\x1A", "text\x1A"},
    {"RemoveLfCrBeforeMark", 2, "text\n\r\x1A", "text\x1A"},
};

class RepairTest : public ::testing::TestWithParam<RepairCase> {
 protected:
  TempDir dir;
  PosixDos dos;
};

TEST_P(RepairTest, GivesTheNewEnding) {
  dir.Write("DOC", GetParam().before);
  EXPECT_EQ(RunRepair(dos, GetParam().choice, "DOC"), 0);
  EXPECT_EQ(Contents("DOC"), GetParam().after);
}

// One failure at each DOS call the repair makes, in turn, on the file as it was: the file keeps
// its old ending, except that a failed final close comes after the new one is in place.
TEST_P(RepairTest, AnyFailingStepLeavesTheOldEnding) {
  const RepairCase& c = GetParam();
  std::array<int, static_cast<std::size_t>(DosOp::kCount)> calls{};
  {
    dir.Write("DOC", c.before);
    FaultyDos counting(dos);
    ASSERT_EQ(RunRepair(counting, c.choice, "DOC"), 0);
    for (DosOp op : {DosOp::Open, DosOp::Seek, DosOp::Read, DosOp::Write, DosOp::Close})
      calls[static_cast<std::size_t>(op)] = counting.Calls(op);
  }
  struct Failure {
    int error, critical;
  };
  for (DosOp op : {DosOp::Open, DosOp::Seek, DosOp::Read, DosOp::Write, DosOp::Close}) {
    for (int n = 1; n <= calls[static_cast<std::size_t>(op)]; ++n) {
      for (Failure f : {Failure{doserr::kAccessDenied, criterr::kNone},
                        Failure{doserr::kFailOnInt24, criterr::kWriteProtect}}) {
        SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " call " + std::to_string(n) +
                     " critical " + std::to_string(f.critical));
        dir.Write("DOC", c.before);
        PosixDos fresh;
        FaultyDos faulty(fresh);
        faulty.FailNth(op, n, f.error, f.critical);
        EXPECT_NE(RunRepair(faulty, c.choice, "DOC"), 0);
        EXPECT_EQ(Contents("DOC"), op == DosOp::Close ? c.after : c.before);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RepairTest, ::testing::ValuesIn(kRepairs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RepairRoundTripTest, TwiceGivesBackTheFileExactly) {
  TempDir dir;
  PosixDos dos;
  for (const std::string original : {"hello", "hello\x1A", "hello\r\n", "hello\r\n\x1A", "a\n\rb"}) {
    for (int choice : {1, 2}) {
      SCOPED_TRACE(original + " choice " + std::to_string(choice));
      dir.Write("DOC", original);
      for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(RunRepair(dos, choice, "DOC"), 0);
        EXPECT_NE(Contents("DOC"), original);
        ASSERT_EQ(RunRepair(dos, choice, "DOC"), 0);
        EXPECT_EQ(Contents("DOC"), original);
      }
    }
  }
}

// The file changed after the panel read it: nothing is written.
TEST(RepairRefusalTest, FlagsThatNoLongerMatchChangeNothing) {
  TempDir dir;
  PosixDos dos;
  FileServices files(dos);
  dir.Write("DOC", "text\r\n");
  EXPECT_EQ(RepairEndOfFile(files, dos, "DOC", {true, true}), repairerr::kEndingChanged);
  EXPECT_EQ(RepairCrLf(files, dos, "DOC", {false, false}), repairerr::kEndingChanged);
  EXPECT_EQ(Contents("DOC"), "text\r\n");
}

TEST(RepairRefusalTest, UnopenableFilesChangeNothing) {
  TempDir dir;
  PosixDos dos;
  FileServices files(dos);
  dir.Write("RO", "text");
  std::filesystem::permissions("RO", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_EQ(RepairEndOfFile(files, dos, "RO", {}), doserr::kAccessDenied);
  EXPECT_EQ(Contents("RO"), "text");

  EXPECT_EQ(RepairCrLf(files, dos, "GONE", {}), doserr::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists("GONE"));

  dir.Write("HELD", "text");
  PosixDos other;
  std::uint16_t handle = 0;
  ASSERT_EQ(other.Open("HELD", 0x12, handle), doserr::kOk);  // read/write, deny all
  EXPECT_EQ(RepairEndOfFile(files, dos, "HELD", {}), doserr::kAccessDenied);
  EXPECT_EQ(Contents("HELD"), "text");
}

TEST(ReadEndingTest, LengthAndLastBytes) {
  TempDir dir;
  PosixDos dos;
  FileServices files(dos);
  for (const std::string bytes : {"", "ab", "abc", "abcdef\x1A"}) {
    dir.Write("DOC", bytes);
    int handle = 0, error = 0;
    files.OpenFile("DOC", 0, 0, handle, error);
    ASSERT_EQ(error, 0);
    FileEnding ending;
    ending.lastThree = "xyz";
    EXPECT_EQ(ReadEnding(files, dos, handle, ending), 0);
    EXPECT_EQ(ending.length, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(ending.textEnd, ending.length);
    EXPECT_EQ(ending.lastThree, bytes.size() < 3 ? std::string(kUnreadLastBytes) : bytes.substr(bytes.size() - 3));
    files.CloseFile(handle);
  }
}

}  // namespace
}  // namespace tavix
