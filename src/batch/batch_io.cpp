/*
 * Folds failures from the DOS layer and the host into one int, turns that int into words, and
 * writes whole buffers to descriptors. E1Of and E1OfErrno build the code and FailureWords takes it
 * apart again, so both sides depend on the same numeric ranges. WriteAll underlies the record
 * writer and both output classes; it reports failure through errno, which the outputs turn into a
 * code at once. The signal handling at its centre ends the workers and removes the armed partial
 * file before the process dies.
 */
#include "batch/batch_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <thread>

#include "batch/batch.h"
#include "console/error_text.h"
#include "export/repairs.h"

namespace tavix {

std::chrono::nanoseconds SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch(); }

// The time counts from the steady clock's epoch, as SteadyNow gives it; one already past returns
// without waiting.
void SleepUntilSteady(std::chrono::nanoseconds time) {
  std::this_thread::sleep_until(
      std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(time)));
}

}  // namespace tavix

namespace tavix::batch {
namespace {

// Critical error n travels as 19 + n, so 19 to 31 stand for n from 0 to 12.
constexpr int kFirstCritical = 19, kLastCritical = 31;
constexpr int kSharedOutOfMemory = 7;

}  // namespace

int E1OfErrno(int error) {
  // A call that failed without saying why (a write of no bytes) is the device's fault.
  return error > 0 ? kHostErrorBase + error : kFirstCritical + criterr::kGeneralFailure;
}

// A critical error outranks the result, and the host's errno outranks both, but only once
// something failed: a host error beside a result of 0 stays a success. It reads state held in
// `dos`, so call it before the next DOS call.
int E1Of(Dos& dos, int result) {
  const int critical = dos.CriticalError();
  const int e1 = critical != criterr::kNone ? kFirstCritical + critical : result;
  return e1 != 0 && dos.HostError() != 0 ? E1OfErrno(dos.HostError()) : e1;
}

// The same failure may arrive as a host errno or as a plain DOS code, depending on whether E1Of
// found a host error, so both are compared.
bool IsFailure(int e1Error, int error, int dosError) {
  return e1Error == kHostErrorBase + error || e1Error == dosError;
}

namespace {

// The host's error that a DOS error (or 19 + a critical error) stands for where it stands for
// that one alone, once the layer's own refusals are read as the host's would be (a file it
// will not replace is no permission); 0 for the rest.
int HostErrorOf(int e1Error) {
  switch (e1Error) {
    case doserr::kFileNotFound:
    case doserr::kPathNotFound: return ENOENT;
    case doserr::kTooManyHandles: return EMFILE;
    case doserr::kAccessDenied: return EACCES;
    case doserr::kInvalidHandle: return EBADF;
    case doserr::kDiskFull:
    case repairerr::kShortWrite: return ENOSPC;
    case doserr::kFileExists: return EEXIST;
    case kFirstCritical + criterr::kWriteProtect: return EROFS;
    case kFirstCritical + criterr::kReadFault:
    case kFirstCritical + criterr::kWriteFault: return EIO;
    default: return 0;
  }
}

}  // namespace

// The open-ended ranges are tested from the top down; with the first two tests swapped, host
// errors would be taken for shared codes.
std::string FailureWords(int e1Error) {
  if (e1Error >= kHostErrorBase) return SystemErrorText(e1Error - kHostErrorBase);
  if (e1Error >= kSharedCodeBase) return ErrorText(e1Error - kSharedCodeBase);
  if (const int host = HostErrorOf(e1Error)) return SystemErrorText(host);
  if (e1Error == repairerr::kEndingChanged) return "File ending changed meanwhile";
  if (e1Error == repairerr::kRecordMark) return "End-of-file mark belongs to the SAUCE record after it; kept";
  if (e1Error == repairerr::kChanged) return "File changed meanwhile; left as it is";
  if (e1Error == repairerr::kUnsettled) return "Would still end with CR/LF, before an earlier mark; left as it was";
  if (e1Error == batcherr::kIsDirectory) return SystemErrorText(EISDIR);
  if (e1Error == batcherr::kNotDirectory) return SystemErrorText(ENOTDIR);
  if (e1Error == batcherr::kEmptyPicture) return "Empty file: a picture needs one line at least";
  if (e1Error == batcherr::kTooTall) return "Too many lines for a PNG picture";
  if (e1Error == batcherr::kChanged) return "File changed while it was read";
  if (e1Error == batcherr::kPictureFailed) return "The picture could not be made";
  if (e1Error == batcherr::kNotWritable) return "Cannot be written (read-only)";
  if (e1Error == batcherr::kNotRegular) return "Not a regular file";
  if (e1Error == batcherr::kLinkLoop) return SystemErrorText(ELOOP);
  if (e1Error == batcherr::kIsInput) return "Is an input of this run; not replaced";
  if (e1Error == batcherr::kWrittenInRun) return "Written earlier in this run; not replaced";
  if (e1Error == batcherr::kOutOfMemory) return ErrorText(kSharedOutOfMemory);
  if (e1Error == batcherr::kNotGallery) return "Not a gallery of tavix";
  // Write-protect, read and write faults have returned by now through HostErrorOf.
  if (e1Error >= kFirstCritical && e1Error <= kLastCritical)
    return ErrorText(MapCriticalToSharedCode(e1Error - kFirstCritical));
  return ErrorText(MapToSharedCode(e1Error));
}

InterruptCleanup::InterruptCleanup() { handlers_.Install(&InterruptCleanup::OnSignal); }

InterruptCleanup::~InterruptCleanup() { handlers_.Remove(); }

void InterruptCleanup::OnSignal(int signal) {
  // Only async-signal-safe calls from here on.
  Workers::EndAll(signal);
  PartialFile::RemoveArmed();
  EndingSignalHandlers::DieBy(signal);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor someone else left non-blocking: wait until it takes more.
      pollfd ready{fd, POLLOUT, 0};
      // Errors and hang-ups also end the poll; the next write then reports them.
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      return false;
    }
    if (n <= 0) return false;
    // A write may take only part: of 10 bytes with 4 taken, the next round offers the last 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteRecord(int fd, char kind, std::string_view bytes) {
  // The body runs once even for empty input, which sends a head with size 0.
  do {
    // Pieces of at most 1 GiB keep the size within 32 bits; 2.5 GiB goes out as three records of
    // the same kind.
    const std::string_view piece = bytes.substr(0, std::size_t{1} << 30);
    char head[kRecordHead] = {kind};
    const auto size = static_cast<std::uint32_t>(piece.size());
    // The size follows the kind byte, unaligned and in the host's byte order.
    std::memcpy(head + 1, &size, sizeof size);
    if (!WriteAll(fd, std::string_view(head, sizeof head)) || !WriteAll(fd, piece)) return false;
    bytes.remove_prefix(piece.size());
  } while (!bytes.empty());
  return true;
}

int StreamOutput::Write(std::string_view bytes) {
  if (pipe_ >= 0 ? WriteRecord(pipe_, stream_, bytes) : WriteAll(fd_, bytes)) return 0;
  return E1OfErrno(errno);
}

int FdOutput::Write(std::string_view bytes) {
  if (WriteAll(fd_, bytes)) return 0;
  return E1OfErrno(errno);
}

}  // namespace tavix::batch
