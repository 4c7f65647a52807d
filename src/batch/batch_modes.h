#pragma once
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

// Each returns 0 or the E1 error of the failure; reports go to `report`.
int ConvertFile(Session& s, const Where& in, int mode);
int InfoFile(Session& s, const Where& in, std::string& report);
int FixFile(Session& s, const Where& in, std::string& report);

// Draws files one after another, the colour and macro states running on from file to file.
class CatRun {
 public:
  CatRun(Session& s, Output& out);
  int File(const Where& in);
  int Finish();  // the colours reset at the end

 private:
  Session& s_;
  Output& out_;
  CatRenderer renderer_;
};

// Reads an open file to its end in blocks through `feed`, which returns false to stop. Each
// block may be read kReadSlack bytes past its end.
inline constexpr std::size_t kReadSlack = 16;
// 0 or the E1 error of a failed read. The handle is closed.
template <typename Feed>
int ReadAll(Dos& dos, int handle, Feed feed);

// Opens a file for reading and reads how it ends, as the panel does.
int ReadEndingOf(Session& s, const std::string& path, FileEnding& ending, int& handle);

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
