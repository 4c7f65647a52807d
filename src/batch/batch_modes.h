#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "batch/batch.h"
#include "batch/batch_io.h"
#include "console/file_services.h"
#include "export/repairs.h"
#include "picture/console_font.h"

namespace tavix::batch {

// What every file of a run shares.
struct Session {
  Session(Dos& d, const BatchOptions& o, const BatchStreams& s) : dos(d), files(d), options(o), streams(s) {}
  Dos& dos;
  FileServices files;
  const BatchOptions& options;
  const BatchStreams& streams;
};

// Converts a whole file into `out` (mode kExportAnsi or kExportAscii). `read` hands each
// block of the file in turn to the feed it gets (at most kBlock bytes, readable kReadSlack
// bytes past their end) until the file ends or the feed returns false, and returns 0 or the
// E1 error of a failed read. 0 or the E1 error of the failure.
using BlockFeed = std::function<bool(std::string_view)>;
int ConvertBlocks(Output& out, int mode, const std::function<int(const BlockFeed&)>& read);

// Each returns 0 or the E1 error of the failure; reports go to `report`.
int ConvertFile(Session& s, const Where& in, int mode);
int InfoFile(Session& s, const Where& in, std::string& report);
int FixFile(Session& s, const Where& in, std::string& report);

// Draws files one after another, the colour and macro states running on from file to file.
class CatRun {
 public:
  CatRun(Session& s, Output& out);
  ~CatRun();
  int File(const Where& in);
  int Finish();  // the colours reset at the end
  struct Screen;

 private:
  Session& s_;
  Output& out_;
  std::unique_ptr<Screen> screen_;
};

// Draws files as PNG pictures (--png) or HTML pages (--html), one output for each, each file
// from the colours and paging states of a load.
class PictureRun {
 public:
  explicit PictureRun(Session& s);
  ~PictureRun();
  // Gets the font of --png; false, with a message, when there is none to be had.
  bool Start(std::string& message);
  int File(const Where& in);

 private:
  Session& s_;
  std::optional<ConsoleFont> font_;
};

// Where the output for `in` goes as the options say: standard output, -o's file, or a file
// in -d's directory named after `in`, created new (or, with --force, replacing the old one
// once complete); removed as it goes unless finished. None, with `error`, when it cannot be.
std::unique_ptr<Output> OpenOutput(Session& s, const Where& in, int& error);

// Reads an open file to its end in blocks through `feed`, which returns false to stop. Each
// block may be read kReadSlack bytes past its end.
inline constexpr std::size_t kReadSlack = 16;
// 0 or the E1 error of a failed read. The handle stays open.
template <typename Feed>
int ReadThrough(Dos& dos, int handle, Feed feed);
// The same, and the handle is closed.
template <typename Feed>
int ReadAll(Dos& dos, int handle, Feed feed) {
  const int error = ReadThrough(dos, handle, feed);
  dos.Close(static_cast<std::uint16_t>(handle));
  return error;
}

// Opens a file for reading and reads how it ends, as the panel does.
int ReadEndingOf(Session& s, const std::string& path, FileEnding& ending, int& handle);

}  // namespace tavix::batch

#include <vector>

namespace tavix::batch {

template <typename Feed>
int ReadThrough(Dos& dos, int handle, Feed feed) {
  // The slack lets the scans read whole blocks past a read's end.
  std::vector<char> block(kBlock + kReadSlack);
  int error = 0;
  for (;;) {
    std::uint32_t got = 0;
    const int result = dos.Read(static_cast<std::uint16_t>(handle), block.data(), kBlock, got);
    error = E1Of(dos, result);
    if (error != 0 || got == 0) break;
    if (!feed(std::string_view(block.data(), got))) break;
  }
  return error;
}

}  // namespace tavix::batch
