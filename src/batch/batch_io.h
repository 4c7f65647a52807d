#pragma once
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/file_services.h"
#include "dos/dos.h"
#include "process/ending_signals.h"
#include "process/partial_file.h"
#include "process/workers.h"

namespace tavix::batch {

// Reads of this size; output leaves in blocks of kOutBlock, few system calls either way.
inline constexpr std::size_t kBlock = 64 * 1024;
inline constexpr std::size_t kOutBlock = 256 * 1024;

// A file named on the command line: a Linux path, opened as given; "-" is standard input
// (or, given to -o, standard output).
struct Where {
  std::string given;
  std::string Base() const { return given.substr(given.rfind('/') + 1); }
  bool IsStandard() const { return given == "-"; }
};

// How messages name the standard streams.
inline constexpr std::string_view kStandardInput = "standard input", kStandardOutput = "standard output";

// The batch modes' own failures, beside the E1 errors and the repairs' ones.
namespace batcherr {
inline constexpr int kIsDirectory = -101;
inline constexpr int kNotDirectory = -102;
inline constexpr int kEmptyPicture = -104;   // a PNG of no line
inline constexpr int kTooTall = -105;        // more lines than a PNG can be high
inline constexpr int kChanged = -106;        // the file had other lines the second time it was read
inline constexpr int kPictureFailed = -107;  // libpng gave up
inline constexpr int kNotRegular = -108;     // a FIFO, a device or a socket: no file to change
inline constexpr int kLinkLoop = -109;       // symbolic links that lead round in a circle
inline constexpr int kIsInput = -110;        // an output that is an input of the run
inline constexpr int kWrittenInRun = -111;   // an output that the run has already written
inline constexpr int kOutOfMemory = -112;
inline constexpr int kNotWritable = -113;  // a repair of a file the user may not write
inline constexpr int kNotDrawn = -114;     // a file its dialect's reader refused (its words say why)
inline constexpr int kLost = -115;         // a conversion would lose what its words say
inline constexpr int kRefusedEdit = -116;  // a record cannot take a --sauce-set change (its words say why)
inline constexpr int kNotGallery = -117;   // a folder --gallery would not write into
}  // namespace batcherr

// The words for a failure: the system's own for what the host refused (its error number
// carried, or a DOS error that stands for one alone), else those of the message table for an
// E1 error (a DOS number or 19 + a critical-error number), or the batch modes' and the
// repairs' own.
std::string FailureWords(int e1Error);
// A failure already in the shared codes of the message table, passed where E1 errors go.
inline constexpr int kSharedCodeBase = 1000;
// A failure the host reported: kHostErrorBase + its error number (errno), passed where E1
// errors go.
inline constexpr int kHostErrorBase = 10000;
// The E1 error of a DOS call that returned `result` (or of a FileServices call over `dos`
// that reported it), the host's error where it gave one. Call it before the next call.
int E1Of(Dos& dos, int result);
// The failure of a failed read or write of a host descriptor, from its errno.
int E1OfErrno(int error);
// Whether a failure is the host's `error`, carried, or the DOS error `dosError` of the layer.
bool IsFailure(int e1Error, int error, int dosError);

// Where converted bytes go. Write and Finish return 0 or an E1 error.
class Output {
 public:
  virtual ~Output() = default;
  virtual int Write(std::string_view bytes) = 0;
  virtual int Finish() = 0;
  // The output is not complete: nothing of it may be left behind.
  virtual void Abandon() {}
};

// A descriptor the program did not open, such as standard output.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  int Write(std::string_view bytes) override;
  int Finish() override { return 0; }

 private:
  int fd_;
};

// Standard output or standard error of a run: its descriptor, or, in a worker of a run over
// several processes, a record on the pipe to the run, marked with the stream it is for, so
// that the run releases each file's writes in input order as a serial run makes them.
class StreamOutput : public Output {
 public:
  StreamOutput(int fd, char stream) : fd_(fd), stream_(stream) {}
  int Write(std::string_view bytes) override;
  int Finish() override { return 0; }
  // Every write from now on goes to `pipe`.
  void Divert(int pipe) { pipe_ = pipe; }

 private:
  int fd_;
  char stream_;
  int pipe_ = -1;
};

// What passes through to another output, which goes on after it.
class Passing : public Output {
 public:
  explicit Passing(Output& out) : out_(out) {}
  int Write(std::string_view bytes) override { return out_.Write(bytes); }
  int Finish() override { return 0; }

 private:
  Output& out_;
};

// Bytes collected into large blocks before they go to an Output.
class Buffered {
 public:
  // Blocks leave in whole pages; a file written so from its start takes each page in one
  // go, which costs the system about a third less than writes that end inside pages.
  static constexpr std::size_t kPage = 4096;
  // A block's worth waiting with what is left of a page, and the room a converted read
  // block may need on top of it.
  static constexpr std::size_t kCapacity = kPage + kOutBlock + 3 * kBlock + 64;
  explicit Buffered(Output& out) : out_(out), data_(new char[kCapacity]) {}
  int failure = 0;  // the first failed write, after which nothing more is written

  // Room for n bytes (at most kCapacity) at the returned place; Commit says where they end.
  char* Reserve(std::size_t n) {
    if (size_ + n > kCapacity) WriteOut(false);
    if (size_ + n > kCapacity) WriteOut(true);
    return data_.get() + size_;
  }
  void Commit(const char* end) {
    size_ = static_cast<std::size_t>(end - data_.get());
    if (size_ >= kOutBlock) WriteOut(false);
  }
  void Append(std::string_view bytes) {
    if (bytes.size() > kCapacity) {
      Flush();
      if (failure == 0) failure = out_.Write(bytes);
      return;
    }
    char* at = Reserve(bytes.size());
    std::memcpy(at, bytes.data(), bytes.size());
    Commit(at + bytes.size());
  }
  void Flush() { WriteOut(true); }

 private:
  // All that waits, or only its whole pages, the rest moved to the front.
  void WriteOut(bool all) {
    const std::size_t n = all ? size_ : size_ / kPage * kPage;
    if (failure == 0 && n > 0) failure = out_.Write(std::string_view(data_.get(), n));
    std::memmove(data_.get(), data_.get() + n, size_ - n);
    size_ -= n;
  }

  Output& out_;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// While one exists, any signal that ends the program first ends the run's workers, each of
// which removes its own partial file, then removes the output file being written here (or the
// temporary of --force or of a repair), then the program dies by that signal, so an
// interrupted run leaves no partial file.
class InterruptCleanup {
 public:
  InterruptCleanup();
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

  // The file now being written (a host path), or none; no-ops without an InterruptCleanup.
  static void Arm(const std::string& hostPath) { PartialFile::Arm(hostPath); }
  static void Disarm() { PartialFile::Disarm(); }

 private:
  static void OnSignal(int signal);
  PartialFile partial_;
  Workers workers_;
  EndingSignalHandlers handlers_;
};

// Writes all of `bytes` to `fd`; false when it could not.
bool WriteAll(int fd, std::string_view bytes);

// A record on a worker's pipe: its kind, its length (four bytes, host order), its bytes.
inline constexpr std::size_t kRecordHead = 5;
bool WriteRecord(int fd, char kind, std::string_view bytes);

}  // namespace tavix::batch
