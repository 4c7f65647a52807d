#include "export/repairs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "dos/faulty_dos.h"
#include "dos/posix_dos.h"
#include "support/case_name.h"
#include "support/ownership.h"
#include "support/sauce_fixture.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::SauceTail;
using testing::TempDir;

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The flags as the panel reads them from the file.
EndingFlags FlagsOf(const std::string& name) {
  // Uses a PosixDos of its own, so reading the flags neither adds to the counts of a FaultyDos
  // under test nor sets off its fault. The handle is closed again before the repair opens the
  // file.
  PosixDos dos = testing::DosHere();
  FileServices files(dos);
  int handle = 0, error = 0;
  files.OpenFile(name, 0, 0, handle, error);
  EXPECT_EQ(error, 0);
  FileEnding ending;
  EXPECT_EQ(ReadEnding(files, dos, handle, ending), 0);
  files.CloseFile(handle);
  return ending.flags;
}

// Choice 1 repairs the end of file mark and any other value the CR/LF. The flags are read afresh,
// so they match the file and the repair is not refused as changed.
int RunRepair(Dos& dos, int choice, const std::string& name) {
  FileServices files(dos);
  const EndingFlags flags = FlagsOf(name);
  return choice == 1 ? RepairEndOfFile(files, dos, name, flags) : RepairCrLf(files, dos, name, flags);
}

std::size_t EntriesHere() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("."), {}));
}

struct RepairCase {
  const char* name;
  int choice;
  std::string before, after;
};

const RepairCase kRepairs[] = {
    {"AddEof", 1, "text", "text\x1A"},
    {"AddEofToEmpty", 1, "", "\x1A"},
    {"AddEofToOneByte", 1, "A", "A\x1A"},
    {"RemoveEof", 1, "text\r\n\x1A", "text\r\n"},
    {"RemoveEofOfTwoBytes", 1, "\r\x1A", "\r"},
    {"RemoveARunOfMarks", 1, "a\x1A\x1A", "a"},
    {"InsertCrLf", 2, "text", "text\r\n"},
    {"InsertCrLfInShortFile", 2, "a", "a\r\n"},
    {"InsertCrLfInEmptyFile", 2, "", "\r\n"},
    {"InsertCrLfAfterCrLfLetter", 2, "ab\r\nx", "ab\r\nx\r\n"},
    {"InsertCrLfBeforeMark", 2, "text\x1A", "text\r\n\x1A"},
    {"RemoveCrLf", 2, "text\r\n", "text"},
    {"RemoveLfCr", 2, "text\n\r", "text"},
    {"RemoveCrLfBeforeMark", 2, "text\r\n\x1A", "text\x1A"},
    {"RemoveLfCrBeforeMark", 2, "text\n\r\x1A", "text\x1A"},
    {"RemoveCrLfOfTwoBytes", 2, "\r\n", ""},
    {"RemoveARunOfPairs", 2, "text\r\n\n\r", "text"},
    {"RemoveARunOfPairsBeforeMarks", 2, "a\n\r\n\r\n\x1A\x1A", "a\n\x1A\x1A"},
    {"InsertCrLfBeforeARunOfMarks", 2, "text\x1A\x1A", "text\r\n\x1A\x1A"},
    {"RemoveARunOfPairsBeforeRecord", 2, "text\r\n\r\n" + SauceTail(), "text" + SauceTail()},
    {"InsertCrLfBeforeRecord", 2, "text" + SauceTail(), "text\r\n" + SauceTail()},
    {"InsertCrLfBeforeRecordAndComments", 2, "text" + SauceTail(2), "text\r\n" + SauceTail(2)},
    {"RemoveCrLfBeforeRecord", 2, "text\r\n" + SauceTail(), "text" + SauceTail()},
    {"RemoveLfCrBeforeRecordAndComments", 2, "text\n\r" + SauceTail(3), "text" + SauceTail(3)},
    {"InsertCrLfBeforeRecordOfNoText", 2, SauceTail(1), "\r\n" + SauceTail(1)},
    // A record without its mark gets it, and keeps going without it otherwise.
    {"AddTheMarkARecordLacks", 1, "text" + SauceTail(2).substr(1), "text" + SauceTail(2)},
    {"InsertCrLfBeforeARecordWithoutMark", 2, "text" + SauceTail().substr(1), "text\r\n" + SauceTail().substr(1)},
};

// Found by googletest through the type's namespace. Failures then name the case instead of dumping
// the bytes of the struct.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

// The base name without the parameter type would not give GetParam. dir comes first because dos is
// made from it.
class RepairTest : public ::testing::TestWithParam<RepairCase> {
 protected:
  TempDir dir;
  PosixDos dos = dir.Dos();
};

TEST_P(RepairTest, GivesTheNewEnding) {
  dir.Write("DOC", GetParam().before);
  EXPECT_EQ(RunRepair(dos, GetParam().choice, "DOC"), 0);
  EXPECT_EQ(Contents("DOC"), GetParam().after);
}

constexpr DosOp kRepairOps[] = {DosOp::Open,       DosOp::Seek,    DosOp::Read,   DosOp::Write, DosOp::Close,
                                DosOp::CreateTemp, DosOp::Replace, DosOp::Delete, DosOp::Status};

// One failure at each DOS call the repair makes, in turn, on the file as it was: the file keeps
// its old ending, except that a failed final close comes after the new one is in place. No
// other file is left behind.
TEST_P(RepairTest, AnyFailingStepLeavesTheOldEnding) {
  const RepairCase& c = GetParam();
  // The clean run fills this table, and the faults then follow it: if a repair makes three seeks,
  // seeks 1, 2 and 3 fail in turn, each once with a plain error and once with a critical one,
  // which makes six runs.
  std::array<int, static_cast<std::size_t>(DosOp::kCount)> calls{};
  {
    dir.Write("DOC", c.before);
    FaultyDos counting(dos);
    ASSERT_EQ(RunRepair(counting, c.choice, "DOC"), 0);
    for (DosOp op : kRepairOps) calls[static_cast<std::size_t>(op)] = counting.Calls(op);
  }
  struct Failure {
    int error, critical;
  };
  for (DosOp op : kRepairOps) {
    const int made = calls[static_cast<std::size_t>(op)];
    for (int n = 1; n <= made; ++n) {
      for (Failure f :
           {Failure{doserr::kAccessDenied, criterr::kNone}, Failure{doserr::kFailOnInt24, criterr::kWriteProtect}}) {
        SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " call " + std::to_string(n) + " critical " +
                     std::to_string(f.critical));
        dir.Write("DOC", c.before);
        // Each run gets a PosixDos that has opened nothing yet, so a handle whose close was made
        // to fail cannot carry over into the next run.
        PosixDos fresh = dir.Dos();
        FaultyDos faulty(fresh);
        faulty.FailNth(op, n, f.error, f.critical);
        EXPECT_NE(RunRepair(faulty, c.choice, "DOC"), 0);
        // Only the last close of the repair comes after the new ending is in place. A failure at
        // any earlier close, as in a rewrite that closes more than one handle, must still leave
        // the old bytes. The repair reports an error either way.
        EXPECT_EQ(Contents("DOC"), op == DosOp::Close && n == made ? c.after : c.before);
        EXPECT_EQ(EntriesHere(), 1u);
      }
    }
  }
}

// A write that stops after any number of its bytes, as on a full disk or a failing device,
// is undone: the file keeps its old ending and no other file is left behind. The long
// writes of a rewrite stop at their edges and in the middle.
TEST_P(RepairTest, AShortWriteAtAnyByteLeavesTheOldEnding) {
  const RepairCase& c = GetParam();
  std::vector<std::uint32_t> counts;
  {
    dir.Write("DOC", c.before);
    FaultyDos counting(dos);
    ASSERT_EQ(RunRepair(counting, c.choice, "DOC"), 0);
    counts = counting.WriteCounts();
  }
  for (std::size_t n = 0; n < counts.size(); ++n) {
    const std::uint32_t count = counts[n];
    // A write of 10 bytes stops after 0, 1, 5 and 9. Up to four bytes, every shorter length is
    // tried, 0, 1 and 2 for a write of three; this also drops the wrapped count - 1 of a
    // zero-length write. The full count is left out because that write would be complete.
    std::vector<std::uint32_t> stops = {0, 1, count / 2, count - 1};
    if (count <= 4) {
      stops.clear();
      for (std::uint32_t k = 0; k < count; ++k) stops.push_back(k);
    }
    for (std::uint32_t k : stops) {
      // With kOk the call reports success but fewer bytes than asked, so the repair has to compare
      // the count as well as the error.
      for (int error : {doserr::kOk, doserr::kFailOnInt24}) {
        SCOPED_TRACE("write " + std::to_string(n + 1) + " after " + std::to_string(k) + " bytes, error " +
                     std::to_string(error));
        dir.Write("DOC", c.before);
        PosixDos fresh = dir.Dos();
        FaultyDos faulty(fresh);
        faulty.ShortWriteNth(static_cast<int>(n) + 1, k, error, error ? criterr::kWriteFault : criterr::kNone);
        EXPECT_NE(RunRepair(faulty, c.choice, "DOC"), 0);
        EXPECT_EQ(Contents("DOC"), c.before);
        EXPECT_EQ(EntriesHere(), 1u);
      }
    }
  }
}

// A DOS under which another program works on the file while a repair runs: `meddle` runs
// after the n-th read, `watch` after every write.
class BusyDos : public FaultyDos {
 public:
  using FaultyDos::FaultyDos;
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override {
    const int result = FaultyDos::Read(handle, buffer, count, got);
    if (Calls(DosOp::Read) == meddleAt && meddle) meddle();
    return result;
  }
  int Write(std::uint16_t handle, const void* data, std::uint32_t count, std::uint32_t& written) override {
    const int result = FaultyDos::Write(handle, data, count, written);
    if (watch) watch();
    return result;
  }
  int meddleAt = 0;
  std::function<void()> meddle, watch;
};

// The status change time of a file, as the repair sees it.
std::pair<long, long> ChangeTime(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::stat(name.c_str(), &st), 0);
  return {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// Another program writes to the file after any of the repair's reads: a line appended, or its
// first byte changed in place once the file system's clock has moved on (so that its change
// time tells). The repair fails and keeps what the other program wrote.
TEST_P(RepairTest, AWriteMeanwhileIsKept) {
  const RepairCase& c = GetParam();
  int reads = 0;
  {
    dir.Write("DOC", c.before);
    FaultyDos counting(dos);
    ASSERT_EQ(RunRepair(counting, c.choice, "DOC"), 0);
    reads = counting.Calls(DosOp::Read);
  }
  for (const bool append : {true, false}) {
    for (int n = 1; n <= reads; ++n) {
      if (!append && c.before.empty()) continue;
      SCOPED_TRACE((append ? "appended after read " : "changed after read ") + std::to_string(n));
      dir.Write("DOC", c.before);
      const auto written = ChangeTime("DOC");
      std::string expected = c.before;
      if (append) {
        expected += "more\r\n";
      } else {
        expected[0] = static_cast<char>(expected[0] ^ 0x20);
      }
      PosixDos fresh = dir.Dos();
      BusyDos busy(fresh);
      busy.meddleAt = n;
      busy.meddle = [&] {
        if (append) {
          std::ofstream("DOC", std::ios::binary | std::ios::app) << "more\r\n";
          return;
        }
        for (int tries = 0; tries < 100'000 && ChangeTime("DOC") == written; ++tries) {
          std::fstream file("DOC", std::ios::binary | std::ios::in | std::ios::out);
          file.put(expected[0]);
        }
      };
      const EndingFlags flags = FlagsOf("DOC");
      FileServices files(busy);
      EXPECT_NE(c.choice == 1 ? RepairEndOfFile(files, busy, "DOC", flags) : RepairCrLf(files, busy, "DOC", flags), 0);
      EXPECT_EQ(Contents("DOC"), expected);
      EXPECT_EQ(EntriesHere(), 1u);
    }
  }
}

// Every moment of a repair in place leaves the file judged as it was or as it is to be, so
// that whatever ends the program between two steps leaves an ending a repair can mend.
TEST_P(RepairTest, EveryStepLeavesTheOldEndingOrTheNew) {
  const RepairCase& c = GetParam();
  TempDir judged;
  auto flagsOf = [&](const std::string& bytes) {
    judged.Write("MOMENT", bytes);
    std::filesystem::current_path(judged.Path());
    const EndingFlags flags = FlagsOf("MOMENT");
    std::filesystem::current_path(dir.Path());
    return flags;
  };
  const EndingFlags before = flagsOf(c.before), after = flagsOf(c.after);
  dir.Write("DOC", c.before);
  BusyDos busy(dos);
  std::vector<std::string> moments;
  busy.watch = [&] { moments.push_back(Contents("DOC")); };
  ASSERT_EQ(RunRepair(busy, c.choice, "DOC"), 0);
  for (const std::string& moment : moments) {
    const EndingFlags flags = flagsOf(moment);
    EXPECT_TRUE(flags == before || flags == after) << ::testing::PrintToString(moment);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RepairTest, ::testing::ValuesIn(kRepairs), testing::CaseName());

// Every file of up to five bytes of text, CR, LF and marks: each repair gives the ending it
// names and leaves the bytes before the ending as they were; only a removed CR/LF may bare an
// earlier mark. A removal that would bare one with CR/LF before it is refused.
TEST(RepairSettleTest, EveryRepairIsJudgedDone) {
  TempDir dir;
  PosixDos dos = dir.Dos();
  const std::string alphabet = "a\r\n\x1A";
  std::vector<std::string> files = {""};
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i].size() < 5)
      for (char b : alphabet) files.push_back(files[i] + b);
  for (const std::string& bytes : files) {
    for (int choice : {1, 2}) {
      SCOPED_TRACE(::testing::PrintToString(bytes) + " choice " + std::to_string(choice));
      dir.Write("DOC", bytes);
      const EndingFlags before = FlagsOf("DOC");
      const int error = RunRepair(dos, choice, "DOC");
      if (error == repairerr::kUnsettled) {
        EXPECT_TRUE(choice == 2 && before.crLf && !before.endOfFile);
        EXPECT_EQ(Contents("DOC"), bytes);
        continue;
      }
      ASSERT_EQ(error, 0);
      const EndingFlags after = FlagsOf("DOC");
      EndingFlags expected = before;
      (choice == 1 ? expected.endOfFile : expected.crLf) ^= true;
      if (choice == 2 && before.crLf && !before.endOfFile) expected.endOfFile = after.endOfFile;  // a bared mark
      EXPECT_EQ(after, expected);
      const std::string now = Contents("DOC");
      const std::size_t kept = bytes.find_last_not_of("\r\n\x1A") + 1;  // 0 when there is none
      EXPECT_EQ(now.substr(0, kept), bytes.substr(0, kept));
    }
  }
}

TEST(RepairRoundTripTest, TwiceGivesBackTheFileExactly) {
  TempDir dir;
  PosixDos dos = dir.Dos();
  // A closing LF CR is left out on purpose of the round trip: removing it and inserting again
  // gives CR LF, not the bytes it began with. The LF CR here is followed by a letter and so does
  // not count as the ending.
  for (const std::string& original : {std::string("hello"), std::string("hello\x1A"), std::string("hello\r\n"),
                                      std::string("hello\r\n\x1A"), std::string("a\n\rb"), "art" + SauceTail(1)}) {
    for (int choice : {1, 2}) {
      SCOPED_TRACE(original + " choice " + std::to_string(choice));
      dir.Write("DOC", original);
      for (int round = 0; round < 3; ++round) {
        // Only the file with the record is longer than 100 bytes; the others have at most eight.
        // Its mark may not be removed, so choice 1 must be refused in every round.
        if (choice == 1 && original.size() > 100) {
          ASSERT_EQ(RunRepair(dos, choice, "DOC"), repairerr::kRecordMark);
          EXPECT_EQ(Contents("DOC"), original);
          continue;
        }
        ASSERT_EQ(RunRepair(dos, choice, "DOC"), 0);
        // Shows that the first repair did something; two repairs that both did nothing would also
        // give back the original.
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
  PosixDos dos = dir.Dos();
  FileServices files(dos);
  dir.Write("DOC", "text\r\n");
  // The file really has no mark and does have CR LF, so each call is handed the wrong value for
  // the very flag it would change.
  EXPECT_EQ(RepairEndOfFile(files, dos, "DOC", {true, true}), repairerr::kEndingChanged);
  EXPECT_EQ(RepairCrLf(files, dos, "DOC", {false, false}), repairerr::kEndingChanged);
  EXPECT_EQ(Contents("DOC"), "text\r\n");
}

TEST(RepairRefusalTest, UnopenableFilesChangeNothing) {
  TempDir dir;
  PosixDos dos = dir.Dos();
  FileServices files(dos);
  dir.Write("RO", "text");
  std::filesystem::permissions("RO", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  // Empty flags are the true ones for "text", so the refusal comes from opening the file and not
  // from a changed ending.
  EXPECT_EQ(RepairEndOfFile(files, dos, "RO", {}), doserr::kAccessDenied);
  EXPECT_EQ(Contents("RO"), "text");

  EXPECT_EQ(RepairCrLf(files, dos, "GONE", {}), doserr::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists("GONE"));

  dir.Write("HELD", "text");
  PosixDos other = dir.Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(other.Open("HELD", 0x12, handle), doserr::kOk);  // read/write, deny all
  EXPECT_EQ(RepairEndOfFile(files, dos, "HELD", {}), doserr::kAccessDenied);
  EXPECT_EQ(Contents("HELD"), "text");
}

TEST(ReadEndingTest, LengthTextEndAndFlags) {
  TempDir dir;
  PosixDos dos = dir.Dos();
  FileServices files(dos);
  struct Case {
    std::string bytes;
    std::int64_t textEnd;
    EndingFlags flags;
  };
  std::string noMark = "x" + SauceTail(1);
  noMark[1] = 'y';  // a record without its mark is one all the same, after the text "xy"
  const std::string noMarkCrLf = "x\r\n" + SauceTail().substr(1);
  std::string miscounted = "x\r\n" + SauceTail();
  miscounted[miscounted.size() - 128 + 104] = 5;  // no comment block where the count says: the mark is still found
  const Case cases[] = {
      {"", 0, {}},
      {"ab", 2, {}},
      {"abc", 3, {}},
      {"abcd\r\n\x1A", 6, {true, true}},
      // Short files are judged by the bytes they have, and a run of marks as one mark.
      {"\x1A", 0, {true, false}},
      {"a\x1A", 1, {true, false}},
      {"\r\n", 2, {false, true}},
      {"\n\r\x1A", 2, {true, true}},
      {"\x1A\x1A\x1A", 0, {true, false}},
      {"a\r\n\x1A\x1A", 3, {true, true}},
      {"\x1A\r\n\x1A", 3, {true, true}},
      {"x\r\n" + std::string(9000, '\x1A'), 3, {true, true}},  // a run longer than a read back
      {"text\r\n" + SauceTail(), 6, {true, true, true}},
      {"text" + SauceTail(2), 4, {true, false, true}},
      {"t\n\r" + SauceTail(255), 3, {true, true, true}},
      {"a" + SauceTail(), 1, {true, false, true}},
      {SauceTail(), 0, {true, false, true}},
      {noMark, 2, {false, false, true}},
      {noMarkCrLf, 3, {false, true, true}},
      {miscounted, 3, {true, true, true}},
      {SauceTail().substr(1), 127, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    dir.Write("DOC", c.bytes);
    int handle = 0, error = 0;
    files.OpenFile("DOC", 0, 0, handle, error);
    ASSERT_EQ(error, 0);
    FileEnding ending;
    EXPECT_EQ(ReadEnding(files, dos, handle, ending), 0);
    EXPECT_EQ(ending.length, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(ending.textEnd, c.textEnd);
    EXPECT_EQ(ending.flags, c.flags);
    EXPECT_EQ(ending.sauce.found, c.flags.record);
    files.CloseFile(handle);
  }
}

// The mark of a record is never taken away, not even by a caller that asks.
TEST(RepairRefusalTest, ARecordsMarkStays) {
  TempDir dir;
  PosixDos dos = dir.Dos();
  FileServices files(dos);
  const std::string bytes = "text" + SauceTail(1);
  dir.Write("DOC", bytes);
  EXPECT_EQ(RepairEndOfFile(files, dos, "DOC", FlagsOf("DOC")), repairerr::kRecordMark);
  // The mark and CR/LF flags are right here and only the record flag is not. That alone must stop
  // the repair, or a caller unaware of the record could have its mark removed.
  EXPECT_EQ(RepairEndOfFile(files, dos, "DOC", {true, false, false}), repairerr::kEndingChanged);
  EXPECT_EQ(Contents("DOC"), bytes);
}

// A rewritten file keeps what the old one had: its mode, owner and group, and the other
// names of a link.
TEST(RepairRewriteTest, KeepsModeOwnerAndLinks) {
  TempDir dir;
  PosixDos dos = dir.Dos();
  // The record after the text forces a rewrite of the file instead of a change at its end, and the
  // repair is asked for through the link. The link must stay a link while its target gets the new
  // bytes.
  dir.Write("real/DOC", "text" + SauceTail());
  const testing::Ownership owned;
  owned.Give("real/DOC");
  std::filesystem::create_symlink("real/DOC", "LINK");
  ASSERT_EQ(RunRepair(dos, 2, "LINK"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("LINK"));
  EXPECT_EQ(Contents("real/DOC"), "text\r\n" + SauceTail());
  owned.Expect("real/DOC");
  // A temporary file made beside the target must be gone as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("real"), {}), 1);
}

}  // namespace
}  // namespace tavix
