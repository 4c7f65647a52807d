#pragma once
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace tavix {

// The current drive and directory, read and changed through the DOS layer.
class DriveServices {
 public:
  explicit DriveServices(Dos& dos) : dos_(dos) {}

  void GetDrive(std::string& buffer);
  void SetDrive(std::string_view driveText);
  void GetDir(std::string& buffer, int& length);
  void ChangeDir(std::string_view dir, int& error);

 private:
  Dos& dos_;
};

}  // namespace tavix
