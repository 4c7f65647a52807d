/*
 * Tests the drive and folder calls over an in-memory DOS, with FaultyDos in between so that one
 * chosen call can fail. The tests also ask the in-memory DOS itself for the current folder, to see
 * that a failed change left it alone.
 */
#include "console/drive_services.h"

#include <gtest/gtest.h>

#include "dos/faulty_dos.h"
#include "dos/memory_dos.h"
#include "support/memory_folder.h"

namespace tavix {
namespace {

class DriveServicesTest : public ::testing::Test {
 protected:
  MemoryDos memory;
  testing::MemoryFolder dir{memory};
  FaultyDos dos{memory};
  DriveServices drives{dos};
};

TEST_F(DriveServicesTest, DriveIsAlwaysC) {
  std::string buffer = "?";
  drives.GetDrive(buffer);
  EXPECT_EQ(buffer, "C");
  // SetDrive reports nothing, so its lack of effect is seen by reading the drive back.
  for (const char* text : {"d", "D", "", "c"}) {
    drives.SetDrive(text);
    drives.GetDrive(buffer);
    EXPECT_EQ(buffer, "C") << text;
  }
}

TEST_F(DriveServicesTest, GetDirAndChangeDir) {
  dir.MakeDir("Tools/bbs");
  int error = -1, length = -1;
  drives.ChangeDir("tools\\bbs", error);
  EXPECT_EQ(error, 0);
  std::string buffer(64, ' ');
  drives.GetDir(buffer, length);
  // The path comes in capitals without a drive or leading backslash. Here length is 14 and the
  // rest of the buffer stays as padding.
  EXPECT_EQ(buffer.substr(0, length), "WORK\\TOOLS\\BBS");
  EXPECT_EQ(buffer.size(), 64u);

  // One character under 64 is refused with length 0, although the 14 characters would fit.
  std::string shorter(63, ' ');
  drives.GetDir(shorter, length);
  EXPECT_EQ(length, 0);

  drives.ChangeDir("missing", error);
  EXPECT_EQ(error, 3);
  EXPECT_EQ(memory.CurrentDir(), "/WORK/Tools/bbs");
  drives.ChangeDir("", error);
  EXPECT_EQ(error, 2);
  dos.FailNth(DosOp::ChangeDir, 1, doserr::kFailOnInt24, criterr::kNotReady);
  drives.ChangeDir("..", error);
  // A critical error comes back as 19 plus its number: not ready is 2, so 21.
  EXPECT_EQ(error, 21);
  EXPECT_EQ(memory.CurrentDir(), "/WORK/Tools/bbs");

  drives.ChangeDir("\\", error);
  EXPECT_EQ(error, 0);
  drives.GetDir(buffer, length);
  EXPECT_EQ(length, 0);
  dos.FailNth(DosOp::GetCurrentDir, 1, doserr::kFailOnInt24, criterr::kReadFault);
  // Set to -1 so that the 0 must come from the call. A failed reading and the root folder both
  // give 0.
  length = -1;
  drives.GetDir(buffer, length);
  EXPECT_EQ(length, 0);
}

TEST_F(DriveServicesTest, GetDirGrowsTheBufferForLongPaths) {
  // Components that are valid short names keep their length in the DOS form.
  const std::string deep = "level001/level002/level003/level004/level005/level006/level007/level008";
  dir.MakeDir(deep);
  int error = -1, length = 0;
  drives.ChangeDir(deep, error);
  ASSERT_EQ(error, 0);
  std::string buffer(64, ' ');
  drives.GetDir(buffer, length);
  // WORK is 4 characters and each of the eight levels adds 9 with its backslash: 4 + 72 = 76, so
  // the buffer grows from 64 to 76.
  ASSERT_GT(length, 64);
  EXPECT_EQ(buffer.size(), static_cast<std::size_t>(length));
  std::string expected;
  ASSERT_EQ(memory.GetCurrentDir(0, expected), 0);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(expected, "WORK\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005\\LEVEL006\\LEVEL007\\LEVEL008");
}

}  // namespace
}  // namespace tavix
