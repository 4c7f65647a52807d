#pragma once
#include "console/drive_services.h"
#include "console/file_services.h"
#include "console/input.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "machine/machine.h"

namespace tavix {

// The console and DOS services the program calls, all standing on one machine.
struct Console {
  explicit Console(Machine& m) : machine(m), screen(m), input(m), files(m.Disk()), drives(m.Disk()), editor(m) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Machine& machine;
  Screen screen;
  Input input;
  FileServices files;
  DriveServices drives;
  LineEditor editor;
};

}  // namespace tavix
