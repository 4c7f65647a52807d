/*
 * Runs FileServices on real files in a temporary folder, through FaultyDos, which passes calls on
 * to PosixDos or makes a chosen one fail. Errors are reported in two ways. Calls such as OpenFile
 * and ReadText hand back a DOS number in an argument, while calls such as FileSize and
 * OpenForUpdate leave a code from another numbering in ErrorCode. The last test checks the two
 * tables that translate into that second numbering.
 */
#include "console/file_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dos/faulty_dos.h"
#include "dos/posix_dos.h"
#include "dos/temp_tree.h"

namespace tavix {
namespace {

class FileServicesTest : public testing::TempTreeTest {
 protected:
  void SetUp() override {
    TempTreeTest::SetUp();
    // The tests count on these 100 bytes: a read of 60 leaves 40, and a block of 101 runs past the
    // end.
    Put("hundred", std::string(100, 'h'));
    ASSERT_EQ(::mkdir("Sub", 0755), 0);
  }
  // Access 2 lets a test both read and write through the handle. A failed open is reported here
  // under the file's name, but the test goes on.
  int Open(std::string_view name, int access = 2, int share = 1) {
    int handle = 0, error = 0;
    files.OpenFile(name, access, share, handle, error);
    EXPECT_EQ(error, 0) << name;
    return handle;
  }

  PosixDos posix = dir_.Dos();
  FaultyDos dos{posix};
  // Built on dos, not on posix, so that injected failures reach it.
  FileServices files{dos};
};

TEST_F(FileServicesTest, FileExistsOnlyForReadableRegularFiles) {
  testing::MakeFifo("pipe");
  MakeDevices();
  // A link whose target doesn't exist.
  ASSERT_EQ(::symlink("gone", "dead"), 0);
  Put("two words.txt", "x");
  Put("caf\xc3\xa9", "x");
  // The answer is -1 for yes and 0 for no. Case doesn't matter, and a short alias such as
  // TWOWOR~1.TXT finds the long name behind it.
  EXPECT_EQ(files.FileExists("hundred"), -1);
  EXPECT_EQ(files.FileExists("HUNDRED"), -1);
  EXPECT_EQ(files.FileExists(std::string("hundred\0junk", 12)), -1);  // a NUL ends the name
  EXPECT_EQ(files.FileExists("two words.txt"), -1);
  EXPECT_EQ(files.FileExists("TWOWOR~1.TXT"), -1);
  EXPECT_EQ(files.FileExists("CAF~1"), -1);
  for (const char* name : {"", "Sub", "pipe", "dead", "C:\\DEV\\ZERO", "missing", "D:\\HUNDRED"})
    EXPECT_EQ(files.FileExists(name), 0) << name;
}

TEST_F(FileServicesTest, PathsLongerThanDosAllowedWorkForE1ButNotE2) {
  const std::string deep = "a-directory-name-that-is-long/another-long-directory-name";
  std::filesystem::create_directories(deep);
  Put(deep + "/file.txt", "deep");
  const std::string name = deep + "/file.txt";
  // The folders take 57 characters and "/file.txt" 9, so the name has 66. FileExists takes it,
  // while FileSize and OpenForUpdate refuse it with code 64.
  ASSERT_GT(name.size(), 64u);
  EXPECT_EQ(files.FileExists(name), -1);
  // Cutting the name at 79 characters would name something else.
  EXPECT_EQ(files.FileExists(name + std::string(100, 'x')), 0);
  EXPECT_EQ(files.FileSize(name), -1);
  EXPECT_EQ(files.ErrorCode(), 64);
  EXPECT_EQ(files.OpenForUpdate(name), -1);
  EXPECT_EQ(files.ErrorCode(), 64);
}

TEST_F(FileServicesTest, OpenFileErrors) {
  Put("locked", "x");
  ASSERT_EQ(::chmod("locked", 0444), 0);
  // The 77 shows which errors touch the handle: an empty name leaves it alone, a failed open sets
  // it to 0.
  int handle = 77, error = 0;
  files.OpenFile("", 2, 1, handle, error);
  EXPECT_EQ(error, 2);
  EXPECT_EQ(handle, 77);
  files.OpenFile("locked", 2, 1, handle, error);
  EXPECT_EQ(error, 5);
  EXPECT_EQ(handle, 0);
  files.OpenFile("nodir\\x", 0, 4, handle, error);
  EXPECT_EQ(error, 3);
  files.OpenFile("locked", 0, 4, handle, error);
  EXPECT_EQ(error, 0);
  // DOS keeps handles 0 to 4 for the standard devices, so a file gets 5 or more.
  EXPECT_GE(handle, 5);
}

TEST_F(FileServicesTest, ReadWriteAndLength) {
  int handle = Open("hundred");
  std::int32_t length = 0;
  files.OpenFileLength(handle, length);
  EXPECT_EQ(length, 100);

  std::string buffer(60, ' ');
  int count = 0, status = 0;
  files.ReadText(handle, buffer, count, status);
  EXPECT_EQ(count, 60);
  EXPECT_EQ(status, 0);
  // Just 40 of the 100 bytes are left. The short count gives status -1, and the buffer keeps its
  // length of 60.
  files.ReadText(handle, buffer, count, status);
  EXPECT_EQ(count, 40);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(buffer.size(), 60u);

  files.SeekTo(handle, 1);  // 1-based: the first byte
  files.WriteText(handle, "AB", count, status);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(status, 0);
  files.OpenFileLength(handle, length);  // does not move the position
  // Has to land in the third byte, right behind "AB". Had the length query moved the position, the
  // text read back below would show it.
  files.WriteText(handle, "C", count, status);

  int error = -1;
  files.SetLength(handle, 100, error);
  EXPECT_EQ(error, 0);
  // Cuts the last "h", leaving "ABC" and 96 of them, so the "Z" written at the end is byte 100
  // again.
  files.SetLength(handle, 99, error);
  EXPECT_EQ(error, 0);
  files.SeekEnd(handle);
  files.WriteText(handle, "Z", count, status);
  files.CloseFile(handle);
  EXPECT_EQ(Slurp("hundred"), "ABC" + std::string(96, 'h') + "Z");

  // The 5 stands for untouched: an empty buffer leaves count as it was, even though the handle is
  // already closed.
  count = 5;
  status = 5;
  std::string empty;
  files.ReadText(handle, empty, count, status);
  EXPECT_EQ(count, 5);
  files.ReadText(handle, buffer, count, status);  // closed handle
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, 6);
}

TEST_F(FileServicesTest, CriticalErrorsBecomeNineteenPlusTheirNumber) {
  int handle = Open("hundred");
  // The number says which of the coming calls of this kind fails: 1 is the next, while the 2 used
  // for Read below lets one succeed first. Write protect is critical error 0 and gives 19; read
  // fault is 11 and gives 30.
  dos.FailNth(DosOp::Write, 1, doserr::kFailOnInt24, criterr::kWriteProtect);
  int count = 9, status = 0;
  files.WriteText(handle, "x", count, status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, 19);
  dos.FailNth(DosOp::Read, 2, doserr::kFailOnInt24, criterr::kReadFault);
  std::string buffer(10, ' ');
  files.ReadText(handle, buffer, count, status);
  EXPECT_EQ(status, 0);
  files.ReadText(handle, buffer, count, status);
  EXPECT_EQ(status, 30);
  EXPECT_EQ(dos.Calls(DosOp::Read), 2);

  // Calls that report through ErrorCode don't add 19 but look the critical error up in a table:
  // not ready, number 2, becomes 71.
  dos.FailNth(DosOp::Open, 1, doserr::kFailOnInt24, criterr::kNotReady);
  EXPECT_EQ(files.OpenForUpdate("hundred"), -1);
  EXPECT_EQ(files.ErrorCode(), 71);
  dos.FailNth(DosOp::FindFirst, 1, doserr::kFailOnInt24, criterr::kGeneralFailure);
  EXPECT_EQ(files.FileSize("hundred"), -1);
  EXPECT_EQ(files.ErrorCode(), 57);
  dos.FailNth(DosOp::DiskSize, 1, doserr::kFailOnInt24, criterr::kUnknownMedia);
  EXPECT_EQ(files.DriveSize("c"), 0);
  EXPECT_EQ(files.ErrorCode(), 72);
  EXPECT_EQ(files.FileSize("hundred"), 100);  // each injected failure strikes once
  // The successful FileSize above has cleared the error left by DriveSize.
  EXPECT_EQ(files.ErrorPending(), 0);
}

TEST_F(FileServicesTest, OpenForUpdateCodes) {
  Put("locked", "x");
  ASSERT_EQ(::chmod("locked", 0444), 0);
  EXPECT_EQ(files.OpenForUpdate("locked"), -1);
  EXPECT_EQ(files.ErrorCode(), 75);
  EXPECT_EQ(files.ErrorPending(), -1);
  EXPECT_EQ(files.OpenForUpdate(""), -1);
  EXPECT_EQ(files.ErrorCode(), 64);
  EXPECT_EQ(files.OpenForUpdate("missing"), -1);
  EXPECT_EQ(files.ErrorCode(), 53);

  int first = files.OpenForUpdate("hundred");
  EXPECT_GE(first, 5);
  EXPECT_EQ(files.ErrorCode(), 0);
  EXPECT_EQ(files.OpenForUpdate("hundred"), -1);  // both write and deny writing
  EXPECT_EQ(files.ErrorCode(), 86);
  files.CloseFile(first);

  // The open fails with plain access denied, which alone would be 75, but carries a lock violation
  // as its extended error. The 85 shows that the extended error decides.
  dos.FailNth(DosOp::Open, 1, doserr::kAccessDenied, criterr::kNone, doserr::kLockViolation);
  EXPECT_EQ(files.OpenForUpdate("hundred"), -1);
  EXPECT_EQ(files.ErrorCode(), 85);
}

TEST_F(FileServicesTest, ReadBlockCodes) {
  int handle = files.OpenForUpdate("hundred");
  std::vector<std::uint8_t> block(200);
  files.ReadBlock(handle, block.data(), 100);
  EXPECT_EQ(files.ErrorCode(), 0);
  // The first read used up the file, so the position goes back to the first byte. Then 101 bytes
  // are one more than there are.
  files.SeekTo(handle, 1);
  files.ReadBlock(handle, block.data(), 101);
  EXPECT_EQ(files.ErrorCode(), 62);
  files.ReadBlock(handle, block.data(), 0);
  EXPECT_EQ(files.ErrorCode(), 83);
  files.CloseFile(handle);
  files.ReadBlock(handle, block.data(), 1);
  EXPECT_EQ(files.ErrorCode(), 52);
}

TEST_F(FileServicesTest, FileSizeAndInfo) {
  EXPECT_EQ(files.FileSize("hundred"), 100);
  EXPECT_EQ(files.ErrorCode(), 0);
  EXPECT_EQ(files.FileSize("Sub"), -1);
  EXPECT_EQ(files.ErrorCode(), 53);

  FileInfoRecord record;
  files.FileInfo("Sub", record);
  // DOS attribute bits: 0x10 marks a folder, 0x20 the archive bit of a plain file.
  EXPECT_EQ(record.attr, 0x10);
  EXPECT_GE(record.year, 1980);
  files.FileInfo("hundred", record);
  EXPECT_EQ(record.attr, 0x20);
  EXPECT_EQ(record.sizeLow, 100);
  EXPECT_EQ(record.sizeHigh, 0);
  // DOS file times count seconds in steps of two.
  EXPECT_EQ(record.second % 2, 0);
  EXPECT_GE(record.month, 1);
  files.FileInfo("missing", record);
  EXPECT_EQ(record.year, 0);
  EXPECT_EQ(files.ErrorCode(), 53);
  // The failed search above cleared the record, so the year is set again to tell a cleared record
  // from an untouched one.
  record.year = 1999;
  files.FileInfo("", record);
  EXPECT_EQ(record.year, 1999);  // a rejected name leaves the record alone
  EXPECT_EQ(files.ErrorCode(), 64);
}

TEST_F(FileServicesTest, FindAndFoundName) {
  Put("b.txt", "");
  Put("A Long Name.txt", "");
  int error = 0;
  files.FindFirst("", 0, error);
  EXPECT_EQ(error, -1);
  files.FindFirst("*.TXT", 0, error);
  ASSERT_EQ(error, 0);
  // A short name has at most 8 + 1 + 3 = 12 characters, and ALONGN~1.TXT needs them all. With 11
  // the length is -1 and the buffer isn't written.
  std::string buffer(12, ' ');
  int length = 0;
  files.FoundName(buffer, length);
  EXPECT_EQ(buffer.substr(0, length), "ALONGN~1.TXT");
  EXPECT_EQ(files.FoundAttr(), 0x20);
  std::string small(11, ' ');
  files.FoundName(small, length);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(small, std::string(11, ' '));
  // An E2 search in between does not disturb this one.
  EXPECT_EQ(files.FileSize("hundred"), 100);
  files.FindNext(error);
  ASSERT_EQ(error, 0);
  files.FoundName(buffer, length);
  EXPECT_EQ(buffer.substr(0, length), "B.TXT");
  files.FindNext(error);
  // DOS error 18, no more files.
  EXPECT_EQ(error, 18);
  files.FindFirst("nodir\\*.*", 0, error);
  EXPECT_EQ(error, 3);
  // With 0x10 the search takes in folders too, so "." comes first.
  files.FindFirst("*.*", 0x10, error);
  files.FoundName(buffer, length);
  EXPECT_EQ(buffer.substr(0, length), ".");
  EXPECT_EQ(files.FoundAttr(), 0x10);
}

TEST_F(FileServicesTest, DriveSize) {
  EXPECT_GT(files.DriveSize(""), 0);
  EXPECT_GT(files.DriveSize("c"), 0);
  // There is no drive D: the size is 0, and ErrorCode tells this from a drive that reports no
  // space.
  EXPECT_EQ(files.DriveSize("D"), 0);
  EXPECT_EQ(files.ErrorCode(), 77);
}

TEST(FileServicesCodes, SharedCodeTables) {
  // Numbers without an entry of their own, such as 1, 7 or -1, give 127.
  const std::pair<int, int> numbers[] = {{0, 0},   {1, 127}, {2, 53},   {3, 76},   {4, 78},   {5, 75},
                                         {6, 52},  {7, 127}, {14, 127}, {15, 77},  {16, 75},  {17, 74},
                                         {18, 53}, {19, 64}, {20, 58},  {23, 62},  {27, 83},  {29, 73},
                                         {30, 85}, {31, 86}, {32, 87},  {33, 127}, {80, 127}, {-1, 127}};
  for (auto [number, code] : numbers) EXPECT_EQ(MapToSharedCode(number), code) << number;
  const std::pair<int, int> criticals[] = {{0, 70}, {1, 68}, {2, 71},  {3, 57},  {6, 57},  {7, 72},
                                           {8, 57}, {9, 27}, {10, 25}, {11, 57}, {12, 57}, {13, 127}};
  for (auto [number, code] : criticals) EXPECT_EQ(MapCriticalToSharedCode(number), code) << number;
}

}  // namespace
}  // namespace tavix
