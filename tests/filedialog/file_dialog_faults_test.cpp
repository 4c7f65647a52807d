// Directories the dialog cannot list or enter, made so with injected DOS failures.
#include <gtest/gtest.h>

#include "console/console.h"
#include "dos/faulty_dos.h"
#include "dos/memory_dos.h"
#include "filedialog/file_dialog.h"
#include "machine/keyboard.h"
#include "scripted/scripted_backend.h"
#include "support/memory_folder.h"
#include "support/screen_text.h"

namespace tavix {
namespace {

class DialogFaultsTest : public ::testing::Test {
 protected:
  DialogFaultsTest() { machine.Mouse().installed = false; }
  // Gives the returned name, or nullopt if the dialog still wanted input when the script ran out.
  // That case thus differs from a cancel, which gives an empty string.
  std::optional<std::string> Run() {
    std::string spec = "*.*", last;
    std::uint8_t field = 0x1E;
    bool shown = false;
    try {
      FILEDIALOG(con, 0, spec, 0x30, 0x3B, field, 1, -2, 0, -1, -1, last, shown);
      return spec;
    } catch (const ScriptEnded&) {
      return std::nullopt;
    }
  }
  MemoryDos dos;
  // The folder is built on dos itself, while the machine goes through faulty, so setting up files
  // uses up none of the numbered failures.
  testing::MemoryFolder dir{dos};
  FaultyDos faulty{dos};
  ScriptedBackend backend;
  Machine machine{backend, faulty};
  Console con{machine};
};

TEST_F(DialogFaultsTest, ADirectoryThatCannotBeEnteredLeavesTheDialogWhereItWas) {
  dir.MakeDir("sub");
  dir.Write("a.txt", "a");
  faulty.FailNth(DosOp::ChangeDir, 1, doserr::kAccessDenied);
  // Alt+D opens the Dirs/Drives list on ".."; Down to SUB and Enter chooses it.
  backend.Key(AltKeyFor('D')).Char(' ').Ext(scan::kDown).Char(13);
  std::string files;
  // The picture is taken after the refused change and before Esc closes the dialog.
  backend.Then([&](Machine& m) { files = testing::RowText(m.Video(), 10, 10, 21); });
  backend.Key(KeyForChar(27));
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(dos.CurrentDir(), dir.Path());
  EXPECT_EQ(files, "A.TXT       ");  // the boxes still show the directory as it was
  // A single call means that the refused change was neither repeated nor followed by a change
  // back.
  EXPECT_EQ(faulty.Calls(DosOp::ChangeDir), 1);
}

TEST_F(DialogFaultsTest, ADirectoryThatCannotBeListedShowsOnlyTheDrives) {
  dir.Write("a.txt", "a");
  // The first two searches are both set to fail, so neither box gets a name from the directory;
  // the drive entry appears all the same.
  faulty.FailNth(DosOp::FindFirst, 1, doserr::kAccessDenied);
  faulty.FailNth(DosOp::FindFirst, 2, doserr::kAccessDenied);
  std::string files, dirs;
  backend.Then([&](Machine& m) {
    files = testing::RowText(m.Video(), 10, 10, 21);
    dirs = testing::RowText(m.Video(), 10, 58, 62);
  });
  backend.Key(KeyForChar(27));
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(files, std::string(12, ' '));
  EXPECT_EQ(dirs, "[-C-]");
}

}  // namespace
}  // namespace tavix
