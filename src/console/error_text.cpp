#include "console/error_text.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace tavix {

namespace {

struct Message {
  int code;
  std::string_view text;
};

constexpr std::array<Message, 32> kMessages{{
    {7, "Out of memory"},          {14, "Out of string space"},
    {25, "Device fault"},          {27, "Out of paper"},
    {52, "Bad file number"},       {53, "File not found"},
    {57, "Device I/O error"},      {58, "File already exists"},
    {61, "Disk is full"},          {62, "Input past end"},
    {64, "Bad filename"},          {67, "Directory is full"},
    {68, "Device unavailable"},    {70, "Write protect violation"},
    {71, "Drive not ready"},       {72, "Disk media error"},
    {73, "Network not installed"}, {74, "Rename across disks"},
    {75, "Access denied"},         {76, "Path not found"},
    {77, "Invalid drive spec"},    {78, "Too many handles"},
    {79, "Bad FAT image"},         {80, "Invalid time data"},
    {81, "Invalid date data"},     {82, "Invalid parameter"},
    {83, "Buffer too small"},      {84, "Current directory renamed"},
    {85, "Locking conflict"},      {86, "Sharing conflict"},
    {87, "Read-only conflict"},    {100, "Insufficient number of elements"},
}};

}  // namespace

std::string ErrorText(int code) {
  const int key = std::min(code, 127);
  const auto* it = std::find_if(kMessages.begin(), kMessages.end(), [key](const Message& m) { return m.code == key; });
  return std::string(it == kMessages.end() ? "Undefined error" : it->text);
}

std::string SystemErrorText(int error) {
  // The C locale's words; made once, since a locale is kept for the process's life anyway.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr)) return "error " + std::to_string(error);
  return ::strerror_l(error, c);
}

}  // namespace tavix
