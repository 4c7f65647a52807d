// Tavix on a Linux terminal: the command line, the emulated PC and its terminal, one run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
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
#include "viewer/standard_streams.h"
#include "viewer/tavix.h"

namespace {

// A descriptor closed when it goes.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace tavix;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (WantsBatch(args)) return BatchMain(args, UsageText());  // no terminal is touched
  PosixDos dos;
  const auto exists = [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
  };
  LinuxCommandLine cl = ParseLinuxCommandLine(args, exists);
  switch (cl.action) {
    case LinuxCommandLine::kHelp: return WriteStandardOutput(UsageText());
    case LinuxCommandLine::kVersion: return WriteStandardOutput(std::string("tavix ") + TAVIX_VERSION_TEXT + "\n");
    case LinuxCommandLine::kUsageError:
      std::fprintf(stderr, "tavix: %s (try --help)\n", PrintableText(cl.error).c_str());
      return 2;
    case LinuxCommandLine::kRun: break;
  }
  const StreamsChoice streams = ChooseStreams(cl, ::isatty(0) == 1, ::isatty(1) == 1);
  if (streams.kind == StreamsChoice::kCat) return BatchMain(streams.catArgs, UsageText());
  if (streams.kind == StreamsChoice::kRefused) {
    std::fprintf(stderr, "tavix: %s\n", streams.error.c_str());
    return 2;
  }
  std::optional<StandardInput> standardInput;
  if (streams.kind == StreamsChoice::kViewStandardInput) {
    StandardInput& in = standardInput.emplace();
    if (const int error = ReadDescriptorWhole(0, in.bytes, in.details)) {
      std::fprintf(stderr, "tavix: standard input: %s\n", std::strerror(error));
      return 1;
    }
  } else {
    // The file specification reaches exactly the file the path names.
    cl = ParseLinuxCommandLine(args, exists, [&dos](const std::string& unixPath, const std::string& typed) {
      return dos.SpellingFor(unixPath, typed);
    });
    if (cl.action == LinuxCommandLine::kUsageError) {
      std::fprintf(stderr, "tavix: %s\n", PrintableText(cl.error).c_str());
      return 2;
    }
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
  // Whatever standard input is, the keys come from the terminal.
  const UniqueFd keyboard(streams.keysFromTty ? ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1);
  if (streams.keysFromTty) {
    if (keyboard.get() < 0) {
      std::fprintf(stderr, "tavix: cannot read the keys from /dev/tty: %s\n", std::strerror(errno));
      return 2;
    }
    options.inFd = keyboard.get();
  }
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
    program.State().standardInput = std::move(standardInput);
    program.SetMacroValues(macroValues);
    const ProgramEnd end = program.Run(cl.tail, cl.more);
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
