#pragma once
#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "text/sauce_record.h"

namespace tavix {

// A SAUCE record: the last 128 bytes of a file begin "SAUCE00", after a byte 26 and, when the
// record counts comment lines, a "COMNT" block of 64 bytes a line.
struct SauceRecord {
  bool found = false;
  std::int64_t markAt = 0;           // where its byte 26 stands: the file's text ends there
  bool marked = true;                // false: no byte 26, and markAt is where the block begins
  std::string title, author, group;  // code page 437, without their padding
};

// Reads the record of an open file `length` bytes long, if it has one. 0, or the error of a
// read that failed, since a record not seen could then be harmed.
int ReadSauce(Dos& dos, int handle, std::int64_t length, SauceRecord& sauce);

}  // namespace tavix
