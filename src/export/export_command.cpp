/*
 * Runs one export from prompt to result with the full 25 by 80 screen saved around it, so the
 * prompt, the progress window and a failure notice all disappear in one restore.
 */
#include "export/export_command.h"

#include <string>

#include "console/console.h"
#include "document/document.h"
#include "document/program_state.h"
#include "export/ask_output.h"
#include "export/export_notice.h"
#include "export/export_writer.h"
#include "export/xtoansi.h"

namespace tavix {

void ExportCommand(Console& con, ProgramState& state, const Document& doc, int mode) {
  ProgramPointer(con.input, state).Hide();
  RectBuffer& saved = state.commandScreen.emplace();
  con.screen.SaveRect(saved, 1, 1, 25, 80, 0, 0);
  std::string name;
  int key = 0;
  ASKOUTPUT(con, mode == kExportAnsi ? " File specification for ANSI output " : " File specification for ASCII output ",
            name, key);
  // After a cancelled prompt `name` is still empty, and EXPORT must not run.
  if (key == 13) {
    if (int failure = EXPORT(con, name, doc, mode); failure != 0) ExportFailureNotice(con, failure);
  }
  con.screen.RestoreRect(*state.commandScreen, 1, 1, 25, 80, 0, 0);
  state.commandScreen.reset();
}

}  // namespace tavix
