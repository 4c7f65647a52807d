// Tavix on a Linux terminal: the command line, the emulated PC and its terminal, one run.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "console/console.h"
#include "document/macro_file.h"
#include "dos/posix_dos.h"
#include "machine/machine.h"
#include "terminal/terminal_backend.h"
#include "terminal/terminfo.h"
#include "text/utf8_text.h"
#include "viewer/linux_command_line.h"
#include "viewer/tavix.h"

int main(int argc, char** argv) {
  using namespace tavix;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsBatch(args)) return BatchMain(args, UsageText());  // no terminal is touched
  PosixDos dos;
  const LinuxCommandLine cl = ParseLinuxCommandLine(
      args,
      [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0;
      },
      [&dos](const std::string& unixPath, const std::string& typed) { return dos.SpellingFor(unixPath, typed); });
  switch (cl.action) {
    case LinuxCommandLine::kHelp: return WriteStandardOutput(UsageText());
    case LinuxCommandLine::kVersion: return WriteStandardOutput(std::string("tavix ") + TAVIX_VERSION + "\n");
    case LinuxCommandLine::kUsageError: std::fprintf(stderr, "tavix: %s\n", PrintableText(cl.error).c_str()); return 2;
    case LinuxCommandLine::kRun: break;
  }

  MacroValues macroValues;
  if (const std::string error = UserMacroValues(cl.macroValues, macroValues); !error.empty()) {
    std::fprintf(stderr, "tavix: %s\n", PrintableText(error).c_str());
    return 2;
  }

  TerminalOptions options;
  options.mouse = !cl.noMouse;
  options.blink = cl.blink;
  options.truecolor = TerminalHasTruecolor();
  options.colourErase = TerminalErasesInColour(1);
  std::string error;
  std::unique_ptr<TerminalBackend> terminal = TerminalBackend::Start(options, error);
  if (!terminal) {
    std::fprintf(stderr, "tavix: %s\n", error.c_str());
    return 2;
  }

  try {
    Machine machine(*terminal, dos);
    terminal->Attach(machine);
    Console con(machine);
    Tavix program(con);
    program.State().from = cl.from;
    program.State().baud = cl.baud;
    program.State().fileIce = !cl.blinkGiven;
    program.State().sauceHints = cl.sauceHints;
    program.SetMacroValues(macroValues);
    const ProgramEnd end = program.Run(cl.tail);
    terminal->Finish(machine.Video(), end.keepFirst, end.keepLast);
    if (!end.message.empty()) std::fprintf(stderr, "tavix: %s\n", end.message.c_str());
    return end.status;
  } catch (const std::exception& e) {
    terminal->Finish();
    std::fprintf(stderr, "tavix: internal error: %s\n", e.what());
    return 3;
  } catch (...) {
    terminal->Finish();
    std::fputs("tavix: internal error\n", stderr);
    return 3;
  }
}
