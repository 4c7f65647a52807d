/*
 * Settles, from the command line and from which streams are terminals, whether to run the full
 * screen, write the document as a batch, or refuse. Output is judged first, since without a
 * terminal there the full screen is ruled out and input matters only as a source. Nothing is
 * opened here; the caller acts on the choice returned.
 */
#include "viewer/standard_streams.h"

#include "viewer/command_tail.h"

namespace tavix {
namespace {

std::string BlinkName(BlinkMode mode) {
  switch (mode) {
    case BlinkMode::kSoft: return "soft";
    case BlinkMode::kIce: return "ice";
    case BlinkMode::kTerminal: break;
  }
  return "terminal";
}

// The view's options as --cat takes them, then the files.
std::vector<std::string> CatArguments(const LinuxCommandLine& cl, bool inTerminal) {
  std::vector<std::string> args = {"--cat"};
  const std::string option = ReadCommandTail(cl.tail).option;
  if (!option.empty() && option[0] == 'M') args.push_back("-m");
  if (cl.blinkGiven) args.push_back("--blink=" + BlinkName(cl.blink));
  if (cl.from) args.push_back("--from=" + std::string(InfoOf(*cl.from).name));
  if (cl.baud != 0) args.push_back("--baud=" + std::to_string(cl.baud));
  if (!cl.sauceHints) args.push_back("--no-sauce-hints");
  // Ends the options, so a file name starting with a dash stays a file. Piped input with no
  // options or files gives --cat -- -.
  args.push_back("--");
  if (cl.files.empty() && !inTerminal) args.push_back("-");
  args.insert(args.end(), cl.files.begin(), cl.files.end());
  return args;
}

}  // namespace

StreamsChoice ChooseStreams(const LinuxCommandLine& cl, bool inTerminal, bool outTerminal) {
  StreamsChoice choice;
  if (!outTerminal) {
    if (cl.files.empty() && inTerminal) {
      choice.kind = StreamsChoice::kRefused;
      choice.error = "standard output is not a terminal for the file dialog; name a FILE to write it as --cat does";
      return choice;
    }
    choice.kind = StreamsChoice::kCat;
    choice.catArgs = CatArguments(cl, inTerminal);
    return choice;
  }
  choice.keysFromTty = !inTerminal;
  // With files named, only the first counts: "-" leading the list means standard input, while "-"
  // later on leaves the kind at kView.
  if (cl.files.empty() ? !inTerminal : cl.files.front() == "-") {
    if (inTerminal) {
      choice.kind = StreamsChoice::kRefused;
      choice.error = "standard input (-) is the terminal, not a file to view";
      return choice;
    }
    choice.kind = StreamsChoice::kViewStandardInput;
  }
  return choice;
}

}  // namespace tavix
