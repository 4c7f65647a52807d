#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/sgr.h"

namespace tavix {

struct LinuxCommandLine {
  enum Action { kRun, kHelp, kVersion, kUsageError };
  Action action = kRun;
  bool noMouse = false;
  BlinkMode blink = BlinkMode::kTerminal;
  std::string tail;   // the DOS command tail the program reads
  std::string error;  // for kUsageError
};

// Turns argv (without the program name) into the DOS command tail. `pathExists` tells
// whether a Unix path names something, so that "/M" can be told from "/mnt".
LinuxCommandLine ParseLinuxCommandLine(const std::vector<std::string>& args,
                                       const std::function<bool(const std::string&)>& pathExists);

// A Unix path as a DOS path: "gen/welcome" -> "gen\welcome", "/home/x" -> "C:\home\x".
// An argument already in DOS form (a drive, or backslashes) is kept.
std::string UnixPathToDos(std::string_view path);

std::string UsageText();

}  // namespace tavix
