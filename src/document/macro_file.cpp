#include "document/macro_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "console/error_text.h"

namespace tavix {
namespace {

// More than any file of a few values: what is larger is some other file.
constexpr std::size_t kMostBytes = 64 * 1024;

}  // namespace

std::string MacroFilePath(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + "/tavix/macros";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/tavix/macros";
  return "";
}

std::string ReadMacroFile(const std::string& path, MacroValues& values) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? "" : path + ": " + SystemErrorText(errno);
  std::string text;
  char block[4096];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
    if (text.size() > kMostBytes) break;
  }
  ::close(fd);
  if (error != 0) return path + ": " + SystemErrorText(error);
  if (text.size() > kMostBytes) return path + ": more than " + std::to_string(kMostBytes / 1024) + " KiB";
  return TakeMacroSettings(text, path, values);
}

std::string UserMacroValues(const MacroValues& given, MacroValues& values) {
  MacroValues read;
  const std::string path = MacroFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!path.empty())
    if (std::string error = ReadMacroFile(path, read); !error.empty()) return error;
  for (const auto& [name, value] : given) read[name] = value;
  values = std::move(read);
  return "";
}

}  // namespace tavix
