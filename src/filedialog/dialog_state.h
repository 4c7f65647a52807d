#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/pointer.h"
#include "console/screen.h"

namespace tavix {

struct Console;

inline constexpr int kRecordLength = 12;
inline constexpr int kMaxScanFiles = 500;
inline constexpr int kMaxScanDirs = 50;
inline constexpr int kDirRecordRoom = 100;

// Focus values of the dialog's six elements.
enum Focus { kNameBox = 1, kFilesBox, kDirsBox, kOkButton, kCancelButton, kHelpButton };

// Everything one run of the file dialog works on. The references are the caller's variables.
struct DialogState {
  Console& con;
  int mouse;
  std::string& spec;
  std::uint8_t normal;
  std::uint8_t hot;
  std::uint8_t& field;
  int style;
  int shadow;
  int page;
  int fast;
  int colour;
  std::string& lastScanSpec;
  bool& pointerShown;

  int foreground = 0;
  int background = 0;
  std::string mask{};
  int focus = kNameBox;
  bool cancel = false;
  bool done = false;

  char drive = 'C';
  std::string dir{};  // no drive, no leading backslash; empty for the root

  ScreenImage saved{};
  ScreenImage image{};

  std::vector<std::uint8_t> files = std::vector<std::uint8_t>(kMaxScanFiles * kRecordLength, ' ');
  int fileCount = 0;
  std::vector<std::uint8_t> dirs = std::vector<std::uint8_t>(kDirRecordRoom * kRecordLength, ' ');
  int dirCount = 0;

  void ToScreen();
  void FromScreen();
  Pointer MousePointer();
};

}  // namespace tavix
