#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "console/console.h"
#include "dos/memory_dos.h"
#include "filedialog/file_dialog.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/memory_folder.h"
#include "support/screen_text.h"

namespace tavix::testing {

inline constexpr std::uint8_t kNormal = 0x30, kHot = 0x3B, kField = 0x1E;

// The dialog on the scripted machine with a mouse, over a drive in memory whose current
// directory is C:\WORK.
class DialogFixture : public ::testing::Test {
 protected:
  DialogFixture() {
    machine.Mouse().installed = true;
    machine.Mouse().Show();  // as the viewer leaves it before the dialog
  }

  // Runs the dialog as the viewer does; nothing when the script ran out first.
  std::optional<std::string> Run(std::string spec = "*.*") {
    try {
      FILEDIALOG(con, -1, spec, kNormal, kHot, field, 1, -2, 0, -1, -1, lastScan, pointerShown);
      return spec;
    } catch (const ScriptEnded&) {
      return std::nullopt;
    }
  }

  // A click as a hand makes it: the pointer rests before the press and the button stays down
  // a while, so the lists, which look at the pointer and the buttons held, see each stage.
  ScriptedBackend& Tap(int row, int col) {
    const auto rest = std::chrono::milliseconds(80);
    return backend.MoveMouse(row, col).After(rest).Press().After(rest).Release().After(rest);
  }

  // The picture at the next input poll.
  ScriptedBackend& Snap() {
    return backend.Then([this](Machine& m) {
      shot = m.Video();
      cursor = m.GetCursor();
    });
  }
  std::string Row(int row, int from = 1, int to = kScreenCols) const { return RowText(shot, row, from, to); }
  std::uint8_t Attr(int row, int col) const { return shot.Attr(row, col); }
  int Char(int row, int col) const { return shot.Char(row, col); }

  // The current directory as the dialog's path line shows it.
  std::string DosDir() {
    std::string dir(64, ' ');
    int length = 0;
    con.drives.GetDir(dir, length);
    return "C:\\" + dir.substr(0, static_cast<std::size_t>(length));
  }
  // Which button's brackets are hot on the shot: "OK", "CANCEL", "HELP" or "".
  std::string HotButton() const {
    if (Attr(22, 19) == kHot && Attr(22, 24) == kHot) return "OK";
    if (Attr(22, 35) == kHot && Attr(22, 44) == kHot) return "CANCEL";
    if (Attr(22, 55) == kHot && Attr(22, 62) == kHot) return "HELP";
    return "";
  }
  // The current directory as a host path of the drive: "/WORK/SUB".
  std::filesystem::path Cwd() const { return dos.CurrentDir(); }

  MemoryDos dos;
  MemoryFolder dir{dos};
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Console con{machine};
  std::uint8_t field = kField;
  std::string lastScan;
  bool pointerShown = true;
  VideoPage shot{};
  Cursor cursor{};
};

}  // namespace tavix::testing
