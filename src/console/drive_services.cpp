#include "console/drive_services.h"

#include <algorithm>

namespace tavix {

void DriveServices::GetDrive(std::string& buffer) {
  if (!buffer.empty()) buffer[0] = static_cast<char>('A' + dos_.CurrentDrive());
}

void DriveServices::SetDrive(std::string_view driveText) {
  if (driveText.empty()) return;
  int drive = (static_cast<unsigned char>(driveText[0]) & 31) - 1;
  if (drive >= 0) dos_.SelectDrive(drive);
}

void DriveServices::GetDir(std::string& buffer, int& length) {
  length = 0;
  std::string dir;
  if (buffer.size() < 64 || dos_.GetCurrentDir(0, dir) != doserr::kOk || dos_.CriticalError() != criterr::kNone) return;
  // A path may be longer than DOS allowed: the buffer grows rather than cut it.
  if (dir.size() > buffer.size()) buffer.resize(dir.size(), ' ');
  std::copy(dir.begin(), dir.end(), buffer.begin());
  length = static_cast<int>(dir.size());
}

void DriveServices::ChangeDir(std::string_view dir, int& error) {
  if (dir.empty()) {
    error = doserr::kFileNotFound;
    return;
  }
  int result = dos_.ChangeDir(dir);
  int critical = dos_.CriticalError();
  error = critical != criterr::kNone ? 19 + critical : result;
}

}  // namespace tavix
