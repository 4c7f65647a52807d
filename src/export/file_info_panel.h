#pragma once
#include <string>
#include <string_view>

namespace tavix {

struct Console;
struct ProgramState;

// Fills the panel's bar descriptor and buttons; after the mouse reset, once per run.
void SetUpFileInfoBar(ProgramState& state);

// The C command: the details of the viewed file and the repairs of its ending, until Exit.
// The screen is restored afterwards; the document in memory is left as it was loaded.
void FileInfoCommand(Console& con, ProgramState& state);

// The name the panel reports on: the file specification without drive and directory.
std::string CurrentFileName(std::string_view fileSpec);

}  // namespace tavix
