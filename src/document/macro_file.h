#pragma once
#include <string>
#include <string_view>

#include "text/macros.h"

namespace tavix {

// Where the user's file of macro values is: $XDG_CONFIG_HOME/tavix/macros, or, where that is
// unset or not an absolute path, $HOME/.config/tavix/macros; empty when neither is set.
std::string MacroFilePath(const char* xdgConfigHome, const char* home);

// The values of the file at `path` (NAME=VALUE lines, as TakeMacroSettings reads them) into
// `values`; a file that is not there gives none. The error, naming the file, or empty.
std::string ReadMacroFile(const std::string& path, MacroValues& values);

// The values the macros show: those of the user's file (found through the environment), and
// `given` (the command line's) over them. The error, or empty.
std::string UserMacroValues(const MacroValues& given, MacroValues& values);

}  // namespace tavix
