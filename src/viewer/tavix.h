#pragma once
#include <string>
#include <string_view>

#include "viewer/cursor_text.h"
#include "viewer/program_state.h"

namespace tavix {

struct Console;

// How a run ended: the exit status, and the rows of the last screen that stay visible
// after an exit that does not restore the screen (0 and 0 for none).
struct ProgramEnd {
  int status = 0;
  int keepFirst = 0;
  int keepLast = 0;
  std::string message;  // said on stderr once the terminal is back, if not empty
};

// The viewer program: start-up, the choice of the file and every way out.
class Tavix {
 public:
  explicit Tavix(Console& con);
  virtual ~Tavix() = default;

  // Runs the program on a DOS command tail until it ends.
  ProgramEnd Run(std::string_view commandTail);

  ProgramState& State() { return state_; }
  CursorText& Text() { return text_; }

  // Ends the run: the start drive and directory are made current again.
  [[noreturn]] void EndProgram(ProgramEnd how = {});
  void HidePointer();
  void ShowPointer();

 protected:
  // What follows start-up once the file is known; the program's later stages override it.
  virtual void LoadAndView();
  // Chooses a file when the command line names none.
  virtual void ChooseFile();

  Console& con_;
  ProgramState state_;
  CursorText text_;

 private:
  void StartUp(std::string_view commandTail);
  void ResolveSpecification();
};

}  // namespace tavix
