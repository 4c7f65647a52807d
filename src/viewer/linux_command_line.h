#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialects/registry.h"
#include "text/macros.h"
#include "text/sgr.h"

namespace tavix {

struct LinuxCommandLine {
  enum Action { kRun, kHelp, kVersion, kUsageError };
  Action action = kRun;
  bool noMouse = false;
  BlinkMode blink = BlinkMode::kTerminal;
  bool blinkGiven = false;        // a file's iCE colours give way to it
  std::optional<Dialect> from;    // --from: the dialect every file is read in
  int baud = 0;                   // --baud: each file builds up as over a modem of this speed
  bool sauceHints = true;         // --no-sauce-hints: every file drawn as if it had no record
  MacroValues macroValues;        // --macro NAME=VALUE: what the macros show instead
  std::string tail;               // the DOS command tail the program reads
  std::vector<std::string> more;  // the FILEs after the first, as DOS paths, viewed in turn
  std::string error;              // for kUsageError
  // The paths as given, for what stands in for the view where a standard stream is no terminal.
  std::vector<std::string> files;
};

// The DOS path the viewer is to read for a Unix path from the command line, given the one it
// would read (`typed`, upper-cased); nothing when no DOS path reaches what it names but another
// file could be reached. PosixDos::SpellingFor is the one on the real disk.
using DosSpelling = std::function<std::optional<std::string>(const std::string& unixPath, const std::string& typed)>;

// Turns argv (without the program name) into the DOS command tail. `pathExists` tells
// whether a Unix path names something, so that "/M" can be told from "/mnt"; `spelling`,
// when given, makes the file specification reach exactly the file the Unix path names, also
// where DOS cannot spell its name (through its alias).
LinuxCommandLine ParseLinuxCommandLine(const std::vector<std::string>& args,
                                       const std::function<bool(const std::string&)>& pathExists,
                                       const DosSpelling& spelling = {});

// A Unix path as a DOS path: "gen/welcome" -> "gen\welcome", "/home/x" -> "C:\home\x".
// An argument already in DOS form (a drive, or backslashes) is kept.
std::string UnixPathToDos(std::string_view path);

std::string UsageText();
// The names --from takes, comma-separated.
std::string DialectNames();

}  // namespace tavix
