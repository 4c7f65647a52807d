#include "export/file_info_panel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/console.h"
#include "document/program_state.h"
#include "dos/faulty_dos.h"
#include "dos/posix_dos.h"
#include "export/file_ending.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/sauce_fixture.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace tavix {
namespace {

using testing::RowText;

const std::vector<int> kFailureTone = {200};
const std::vector<int> kRepairedTone = {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700};

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileInfoPanelTest : public ::testing::Test {
 protected:
  FileInfoPanelTest() {
    machine.Mouse().installed = true;
    int mouse = 0;
    con.input.MouseReset(mouse);
    state.mousePresent = mouse != 0;
    SetUpFileInfoBar(state);
    state.fileSpec = "C:\\BBS\\DOC";
    // A view to come back to: every cell differs from its neighbours.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        machine.Video().Char(r, c) = static_cast<std::uint8_t>('A' + (r + c) % 26);
        machine.Video().Attr(r, c) = static_cast<std::uint8_t>(r * 3 + c);
      }
    before = machine.Video();
  }

  // The file, dated 7 March 1991 9:05:30 local time.
  void Write(std::string_view bytes) {
    dir.Write("DOC", bytes);
    struct tm t {};
    t.tm_year = 91, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 30, t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, "DOC", times, 0);
  }

  void Run() {
    try {
      FileInfoCommand(con, state);
    } catch (const ScriptEnded&) {
      ADD_FAILURE() << "the panel was still waiting";
    }
  }

  std::string Row(int row, int from, int to) const { return RowText(machine.Video(), row, from, to); }

  // Row `row` of the panel's interior (columns 15-55): the label, and the value on from..to.
  void ExpectDetail(int row, const std::string& label, const std::string& value, int from) const {
    SCOPED_TRACE("row " + std::to_string(row));
    const int to = from + static_cast<int>(value.size()) - 1;
    std::string expected(41, ' ');
    expected.replace(20 - 15, label.size(), label);
    expected.replace(static_cast<std::size_t>(from - 15), value.size(), value);
    EXPECT_EQ(Row(row, 15, 55), expected);
    for (int c = 15; c <= 55; ++c)
      EXPECT_EQ(machine.Video().Attr(row, c), c >= from && c <= to ? 0x5E : 0x5B) << "column " << c;
  }

  void ExpectRestored() const {
    EXPECT_TRUE(machine.Video() == before);
    EXPECT_FALSE(state.commandScreen.has_value());
    EXPECT_FALSE(state.pointerShown);
  }

  testing::TempDir dir;
  PosixDos posix = dir.Dos();
  FaultyDos dos{posix};
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  ProgramState state;
  VideoPage before;
};

TEST_F(FileInfoPanelTest, ShowsTheDetailsAndTheEndingAboveTheBar) {
  Write("Hello\r\n\x1A");
  backend.Then([&](Machine&) {
    // The frame, one cell outside the interior.
    EXPECT_EQ(machine.Video().Char(4, 14), 218);
    EXPECT_EQ(machine.Video().Char(4, 56), 191);
    EXPECT_EQ(machine.Video().Char(14, 14), 192);
    EXPECT_EQ(machine.Video().Char(14, 56), 217);
    EXPECT_EQ(Row(4, 15, 55), std::string(41, '\xC4'));
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 4, 14, 56, 0x5B));
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 5, 15, 55, 0x5B));
    EXPECT_EQ(Row(5, 15, 55), std::string(41, ' '));
    ExpectDetail(6, "Selected file    : ", "         DOC", 39);
    ExpectDetail(7, "File date        : ", "03/07/91", 43);
    ExpectDetail(8, "File time        : ", "09:05:30", 43);
    ExpectDetail(9, "Current size     : ", "           8", 39);
    ExpectDetail(10, "Attributes       : ", "    A", 46);
    ExpectDetail(11, "End of file mark : ", "Yes", 48);
    ExpectDetail(12, "Ending CR/LF     : ", "Yes", 48);
    EXPECT_EQ(Row(13, 15, 55), std::string(41, ' '));
    EXPECT_EQ(Row(20, 12, 25), "< Remove EOF >");
    EXPECT_EQ(Row(20, 34, 49), "< Remove CR/LF >");
    EXPECT_EQ(Row(20, 59, 66), "< Exit >");
    int row = 0, col = 0;
    con.input.MousePos(row, col);
    EXPECT_EQ(row, 20);
    EXPECT_EQ(col, 14);
    EXPECT_TRUE(state.pointerShown);
  });
  backend.Char(27);
  Run();
  ExpectRestored();
  EXPECT_TRUE(backend.Sounds().empty());
  EXPECT_EQ(state.printColour, (Colour{7, 0}));
  EXPECT_EQ(Contents("DOC"), "Hello\r\n\x1A");
}

TEST_F(FileInfoPanelTest, ALetterEndingOffersBothAdditions) {
  Write(std::string(1234, 'x'));
  backend.Then([&](Machine&) {
    ExpectDetail(9, "Current size     : ", "       1,234", 39);
    ExpectDetail(11, "End of file mark : ", " No", 48);
    ExpectDetail(12, "Ending CR/LF     : ", " No", 48);
    EXPECT_EQ(Row(20, 14, 23), "Add an EOF");
    EXPECT_EQ(Row(20, 36, 47), "Insert CR/LF");
  });
  backend.Char(27);
  Run();
  ExpectRestored();
}

// After each repair the panel reads the file again; the labels then offer the opposite repair.
TEST_F(FileInfoPanelTest, RepairsThenShowsTheNewEnding) {
  Write("text");
  backend.Char(13);  // Add an EOF
  backend.Then([&](Machine&) {
    EXPECT_EQ(Contents("DOC"), "text\x1A");
    ExpectDetail(9, "Current size     : ", "           5", 39);
    ExpectDetail(11, "End of file mark : ", "Yes", 48);
    ExpectDetail(12, "Ending CR/LF     : ", " No", 48);
    EXPECT_EQ(Row(20, 14, 23), "Remove EOF");
  });
  backend.Char(9).Char(13);  // Insert CR/LF, before the mark
  backend.Then([&](Machine&) {
    EXPECT_EQ(Contents("DOC"), "text\r\n\x1A");
    ExpectDetail(12, "Ending CR/LF     : ", "Yes", 48);
    EXPECT_EQ(Row(20, 36, 47), "Remove CR/LF");
  });
  backend.Char(9).Char(13).Char(13);  // Remove CR/LF, Remove EOF
  backend.Char(27);
  Run();
  EXPECT_EQ(Contents("DOC"), "text");
  ASSERT_EQ(backend.Sounds().size(), 4u);
  for (const auto& sound : backend.Sounds()) EXPECT_EQ(sound.hz, kRepairedTone);
  ExpectRestored();
}

TEST_F(FileInfoPanelTest, FilesThatCannotBeOpenedSoundTheLowToneAndLeave) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
  };
  PosixDos other = dir.Dos();
  std::uint16_t held = 0;
  const Case cases[] = {
      {"read-only", [](const auto& p) { std::filesystem::permissions(p, std::filesystem::perms::owner_read); }},
      {"removed", [](const auto& p) { std::filesystem::remove(p); }},
      {"held", [&](const auto&) { ASSERT_EQ(other.Open("DOC", 0x12, held), doserr::kOk); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("text");
    c.spoil(dir.Path() / "DOC");
    const std::size_t sounds = backend.Sounds().size();
    Run();
    ASSERT_EQ(backend.Sounds().size(), sounds + 1);
    EXPECT_EQ(backend.Sounds().back().hz, kFailureTone);
    ExpectRestored();
    if (std::filesystem::exists("DOC")) {
      EXPECT_EQ(Contents("DOC"), "text");
    }
  }
  other.Close(held);
}

TEST_F(FileInfoPanelTest, AReadOnlyFileShowsItsDetailsWhileTheToneSounds) {
  Write("text");
  std::filesystem::permissions("DOC", std::filesystem::perms::owner_read);
  std::string attributes;
  backend.AfterTicks(3).During([&](Machine&) { attributes = Row(10, 46, 50); });
  Run();
  EXPECT_EQ(attributes, "   RA");
  ExpectRestored();
}

// Standard input is no file that can be mended: its details show while the low tone sounds,
// as a read-only file's do, and a file that bears the name it is shown by is left alone.
TEST_F(FileInfoPanelTest, StandardInputIsRefusedAsAReadOnlyFile) {
  dir.Write(std::string(kStandardInputName), "text");
  state.fileSpec = kStandardInputName;
  StandardInput& in = state.standardInput.emplace();
  in.details.year = 1991, in.details.month = 3, in.details.day = 7;
  in.details.hour = 9, in.details.minute = 5, in.details.second = 30;
  in.details.size = 123456;
  in.details.attr = 0x01;
  const std::size_t sounds = backend.Sounds().size();
  backend.AfterTicks(3).During([&](Machine&) {
    ExpectDetail(6, "Selected file    : ", "     (STDIN)", 39);
    ExpectDetail(7, "File date        : ", "03/07/91", 43);
    ExpectDetail(8, "File time        : ", "09:05:30", 43);
    ExpectDetail(9, "Current size     : ", "     123,456", 39);
    ExpectDetail(10, "Attributes       : ", "    R", 46);
  });
  Run();
  ASSERT_EQ(backend.Sounds().size(), sounds + 1);
  EXPECT_EQ(backend.Sounds().back().hz, kFailureTone);
  ExpectRestored();
  EXPECT_EQ(Contents(std::string(kStandardInputName)), "text");
}

// A repair step that fails sounds the low tone; the panel then shows the ending as it is.
TEST_F(FileInfoPanelTest, AFailedRepairKeepsTheOldEnding) {
  struct Step {
    DosOp op;
    int call;
  };
  for (Step step : {Step{DosOp::Open, 1}, Step{DosOp::Seek, 1}, Step{DosOp::Seek, 2}, Step{DosOp::Seek, 3},
                    Step{DosOp::Read, 1}, Step{DosOp::Write, 1}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(step.op)) + " " + std::to_string(step.call));
    Write("text\x1A");
    const std::size_t sounds = backend.Sounds().size();
    backend.Then([&, step](Machine&) { dos.FailNth(step.op, step.call, doserr::kAccessDenied); });
    backend.Char(9).Char(13);  // Insert CR/LF
    backend.Then([&](Machine&) {
      EXPECT_EQ(Contents("DOC"), "text\x1A");
      ExpectDetail(12, "Ending CR/LF     : ", " No", 48);
      EXPECT_EQ(Row(20, 36, 47), "Insert CR/LF");
    });
    backend.Char(27);
    Run();
    ASSERT_EQ(backend.Sounds().size(), sounds + 1);
    EXPECT_EQ(backend.Sounds().back().hz, kFailureTone);
    ExpectRestored();
  }
}

TEST_F(FileInfoPanelTest, AFailedCloseAfterTheRepairLeavesTheNewEnding) {
  Write("text\x1A");
  backend.Then([&](Machine&) { dos.FailNth(DosOp::Close, 1, doserr::kAccessDenied); });
  backend.Char(9).Char(13);
  Run();
  EXPECT_EQ(Contents("DOC"), "text\r\n\x1A");
  ASSERT_FALSE(backend.Sounds().empty());
  EXPECT_EQ(backend.Sounds().front().hz, kFailureTone);
  ExpectRestored();
}

// Sparse files past 2 and 4 GiB: the size is whole, the ending is read at the real end, and
// the mark goes there. A figure wider than the field keeps its commas and grows to the left.
TEST_F(FileInfoPanelTest, FilesOfAnySize) {
  struct Case {
    std::uint64_t size;
    const char* before;
    const char* after;
  };
  for (Case c : {Case{3ull << 30, "3,221,225,472", "3,221,225,473"}, Case{4ull << 30, "4,294,967,296", "4,294,967,297"},
                 Case{5ull << 30, "5,368,709,120", "5,368,709,121"}}) {
    SCOPED_TRACE(c.before);
    Write("");
    if (::truncate("DOC", static_cast<off_t>(c.size)) != 0) GTEST_SKIP() << "no sparse file of " << c.before << " here";
    {
      std::ofstream end("DOC", std::ios::binary | std::ios::in);
      end.seekp(static_cast<std::streamoff>(c.size - 3));
      end << "a\r\n";
    }
    backend.Then([&](Machine&) {
      ExpectDetail(9, "Current size     : ", c.before, 38);
      ExpectDetail(11, "End of file mark : ", " No", 48);
      ExpectDetail(12, "Ending CR/LF     : ", "Yes", 48);
    });
    backend.Char(13);  // Add an EOF
    backend.Then([&](Machine&) {
      ExpectDetail(9, "Current size     : ", c.after, 38);
      ExpectDetail(11, "End of file mark : ", "Yes", 48);
      ExpectDetail(12, "Ending CR/LF     : ", "Yes", 48);
    });
    backend.Char(27);
    Run();
    ExpectRestored();
    EXPECT_EQ(std::filesystem::file_size("DOC"), c.size + 1);
    std::ifstream in("DOC", std::ios::binary);
    std::string last(4, ' ');
    in.seekg(static_cast<std::streamoff>(c.size - 3)).read(last.data(), 4);
    EXPECT_EQ(last, "a\r\n\x1A");
    if (c.size > (4ull << 30)) {
      char at4g = 'x';  // where a 32-bit length would have put the mark
      in.seekg(0xFFFFFFFF).get(at4g);
      EXPECT_EQ(at4g, '\0');
    }
    std::filesystem::remove("DOC");
  }
}

// The mark of a SAUCE record stays with it; the text's ending is the one shown and mended.
TEST_F(FileInfoPanelTest, ARecordsMarkStaysAndTheTextEndsBeforeIt) {
  const std::string tail = testing::SauceTail(1);
  Write("art" + tail);
  auto shows = [&](const char* crLf, const char* label) {
    return [=, this](Machine&) {
      ExpectDetail(11, "End of file mark : ", "Yes", 48);
      ExpectDetail(12, "Ending CR/LF     : ", crLf, 48);
      EXPECT_EQ(Row(20, 14, 23), "Remove EOF");
      EXPECT_EQ(Row(20, 34, 49), label);
    };
  };
  backend.Then(shows(" No", "< Insert CR/LF >"));
  backend.Char(13);  // Remove EOF: refused
  backend.Then([&](Machine& m) {
    EXPECT_EQ(Contents("DOC"), "art" + tail);
    shows(" No", "< Insert CR/LF >")(m);
  });
  backend.Char(9).Char(13);  // Insert CR/LF
  backend.Then([&](Machine& m) {
    EXPECT_EQ(Contents("DOC"), "art\r\n" + tail);
    shows("Yes", "< Remove CR/LF >")(m);
  });
  backend.Char(9).Char(13);  // Remove CR/LF
  backend.Char(27);
  Run();
  EXPECT_EQ(Contents("DOC"), "art" + tail);
  ASSERT_EQ(backend.Sounds().size(), 3u);
  EXPECT_EQ(backend.Sounds()[0].hz, kFailureTone);
  EXPECT_EQ(backend.Sounds()[1].hz, kRepairedTone);
  EXPECT_EQ(backend.Sounds()[2].hz, kRepairedTone);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
  ExpectRestored();
}

// A long name shows as the dialog lists it, never cut to the end of another file's name.
TEST_F(FileInfoPanelTest, ALongNameShowsAsItsShortAlias) {
  dir.Write("welcome.pcb", "short\r\n");
  dir.Write("new user welcome.pcb", "long\r\n");
  state.fileSpec = "new user welcome.pcb";
  backend.Then([&](Machine&) { ExpectDetail(6, "Selected file    : ", "NEWUSE~1.PCB", 39); });
  backend.Char(27);
  Run();
}

TEST(CurrentFileNameTest, DropsDriveAndDirectory) {
  EXPECT_EQ(CurrentFileName("C:\\BBS\\GEN\\WELCOME"), "WELCOME");
  EXPECT_EQ(CurrentFileName("A:NEWS"), "NEWS");
  EXPECT_EQ(CurrentFileName("BULLET1"), "BULLET1");
}

}  // namespace
}  // namespace tavix
