#pragma once
#include <string>
#include <vector>

#include "viewer/linux_command_line.h"

namespace tavix {

// What a run of the viewer's command line makes of the standard streams it finds. The full
// screen draws on standard output and reads its keys from a terminal; where standard output
// is none, what --cat writes stands in for it, as bat does.
struct StreamsChoice {
  enum Kind { kView, kViewStandardInput, kCat, kRefused };
  Kind kind = kView;
  bool keysFromTty = false;          // standard input is no terminal: the keys come from /dev/tty
  std::vector<std::string> catArgs;  // kCat: the batch command line that writes it
  std::string error;                 // kRefused: why, for a usage error
};

// Standard input is viewed for no FILE, or for "-", when it is not a terminal itself.
StreamsChoice ChooseStreams(const LinuxCommandLine& cl, bool inTerminal, bool outTerminal);

}  // namespace tavix
