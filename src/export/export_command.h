#pragma once

namespace tavix {

struct Console;
struct ProgramState;
class Document;

// The A (mode kExportAnsi) and T (kExportAscii) commands: asks for a new file's name, writes
// the document to it and leaves the screen as it found it.
void ExportCommand(Console& con, ProgramState& state, const Document& doc, int mode);

}  // namespace tavix
