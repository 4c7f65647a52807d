#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_options.h"
#include "dos/dos.h"
#include "picture/console_font.h"
#include "text/macros.h"

namespace tavix {

// The system's monotonic clock, and a sleep until a time of it.
std::chrono::nanoseconds SteadyNow();
void SleepUntilSteady(std::chrono::nanoseconds time);

// Where a batch run writes and what it knows of its surroundings.
struct BatchStreams {
  int in = 0;  // read for the input "-"
  int out = 1;
  int err = 2;
  bool errIsTerminal = false;  // progress is shown only then
  bool outIsTerminal = false;  // --color=auto colours only then
  MacroDate today{};
  std::vector<std::string> fontPlaces = DefaultFontPlaces();  // where --png looks for its font
  std::string consoleFonts = "/usr/share/consolefonts";       // where the fonts SAUCE names are
  std::string spoolDir = "/tmp";  // where a PNG of standard input keeps it for its second read
  // The clock --cat --baud keeps its pace by: monotonic time, and a wait until a time of it.
  std::function<std::chrono::nanoseconds()> now = SteadyNow;
  std::function<void(std::chrono::nanoseconds)> sleepUntil = SleepUntilSteady;
};

// Only this much of a line is drawn by --cat; the rest is read and dropped, since a line
// shows 79 columns at most.
inline constexpr std::size_t kCatLineCap = 1 << 20;

// A piece of a line read for --cat, kept up to the cap.
inline void AppendCapped(std::string& line, std::string_view piece) {
  if (line.size() < kCatLineCap) line.append(piece.substr(0, kCatLineCap - line.size()));
}

// Runs one batch mode over all files; every file goes through `dos`. Returns 0 when every
// file succeeded, 1 when any failed (each failure has its line on `err`).
int RunBatch(const BatchOptions& options, Dos& dos, const BatchStreams& streams);

// The batch command line of the program: usage errors and help (`usage`, the program's own
// text) included, on the real files, standard output and standard error. The exit status.
int BatchMain(const std::vector<std::string>& args, std::string_view usage);

// Whether `path` names what `fd` writes to, where that is no plain file (a terminal, a pipe,
// a device): writing to it is writing to `fd`, not replacing a file.
bool NamesStandardOutput(const std::string& path, int fd);

// Writes all of `text` to standard output: 0, or 1 after a line on standard error saying why
// it could not.
int WriteStandardOutput(std::string_view text);

// The name -d gives the output of `input` (a Unix path): its base name with the extension
// replaced by ".ANS", ".ASC", ".PNG" or ".HTM", or with `keepExt` the whole base name and that.
// --to's output takes its dialect's usual extension.
std::string OutputNameFor(const std::string& input, BatchOptions::Mode mode, bool keepExt = false,
                          Dialect to = Dialect::kAnsi);

}  // namespace tavix
