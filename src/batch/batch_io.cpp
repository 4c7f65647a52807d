#include "batch/batch_io.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "console/error_text.h"
#include "export/repairs.h"

namespace tavix::batch {
namespace {

constexpr int kFirstCritical = 19, kLastCritical = 31;
constexpr int kSharedFileExists = 58, kSharedDiskFull = 61;

// A host write failure in the E1 terms of the DOS layer.
int E1OfErrno(int error) {
  switch (error) {
    case ENOSPC: case EDQUOT: case EFBIG: return repairerr::kShortWrite;
    case EACCES: case EPERM: case EBADF: case EISDIR: return doserr::kAccessDenied;
    default: return kFirstCritical + criterr::kGeneralFailure;
  }
}

}  // namespace

Where Locate(const std::string& path, const std::string& cwd) {
  Where w;
  w.given = path;
  // ".." is taken by name, as a shell user reads the path.
  w.host = std::filesystem::path(!path.empty() && path[0] == '/' ? path : cwd + "/" + path).lexically_normal().string();
  w.dos = "C:" + w.host;
  for (char& c : w.dos)
    if (c == '/') c = '\\';
  return w;
}

int E1Of(Dos& dos, int result) {
  const int critical = dos.CriticalError();
  return critical != criterr::kNone ? kFirstCritical + critical : result;
}

std::string FailureWords(int e1Error) {
  if (e1Error >= kSharedCodeBase) return ErrorText(e1Error - kSharedCodeBase);
  if (e1Error == repairerr::kEndingChanged) return "File ending changed meanwhile";
  if (e1Error == repairerr::kShortWrite) return ErrorText(kSharedDiskFull);
  if (e1Error >= kFirstCritical && e1Error <= kLastCritical)
    return ErrorText(MapCriticalToSharedCode(e1Error - kFirstCritical));
  if (e1Error == doserr::kFileExists) return ErrorText(kSharedFileExists);
  return ErrorText(MapToSharedCode(e1Error));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int FdOutput::Write(std::string_view bytes) {
  if (WriteAll(fd_, bytes)) return 0;
  return E1OfErrno(errno);
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

}  // namespace tavix::batch
