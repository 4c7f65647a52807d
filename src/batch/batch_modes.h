#pragma once
#include <functional>
#include <memory>
#include <string>

#include "batch/batch.h"
#include "batch/batch_io.h"
#include "batch/cat_render.h"
#include "console/file_services.h"
#include "export/repairs.h"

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

// How one input failed: an E1 error (or a batch failure), and what it is about when that is
// not the input itself (an output file, standard output).
struct Failure {
  int error = 0;
  std::string about;
};

// An input of the run, read once from start to end: a file through the DOS layer, or
// standard input for "-".
class Input {
 public:
  Input(Session& s, const Where& in) : s_(s), in_(in) {}
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // 0 or the E1 error; a directory fails as one.
  int Open();
  // Every block in turn to `feed` (at most kBlock bytes, readable kReadSlack bytes past their
  // end) until the input ends or `feed` returns false. 0 or the E1 error of a failed read.
  int ReadAll(const BlockFeed& feed);

 private:
  Session& s_;
  const Where& in_;
  int handle_ = 0;
};

// Opens a named file for reading; 0 or the E1 error, a directory failing as one.
int OpenForReading(Session& s, const Where& in, int& handle);

// Each returns 0 or the E1 error of the failure; reports go to `report`.
Failure ConvertFile(Session& s, const Where& in, int mode);
int InfoFile(Session& s, const Where& in, std::string& report);
int FixFile(Session& s, const Where& in, std::string& report);

// Draws files one after another, the colour and macro states running on from file to file.
class CatRun {
 public:
  CatRun(Session& s, Output& out);
  Failure File(const Where& in);
  int Finish();  // the colours reset at the end, when anything was drawn

 private:
  Session& s_;
  Output& out_;
  CatRenderer renderer_;
  bool drawn_ = false;
};

// Reads an open file to its end in blocks through `feed`, which returns false to stop. Each
// block may be read kReadSlack bytes past its end.
inline constexpr std::size_t kReadSlack = 16;
// 0 or the E1 error of a failed read. The handle is closed.
template <typename Feed>
int ReadAll(Dos& dos, int handle, Feed feed);

// Opens a file for reading and reads how it ends, as the panel does.
int ReadEndingOf(Session& s, const Where& in, FileEnding& ending, int& handle);

}  // namespace tavix::batch

#include <vector>

namespace tavix::batch {

template <typename Feed>
int ReadAll(Dos& dos, int handle, Feed feed) {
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
  dos.Close(static_cast<std::uint16_t>(handle));
  return error;
}

}  // namespace tavix::batch
