#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cursor_text.h"
#include "document/document.h"
#include "document/program_state.h"
#include "document/render_line.h"
#include "text/macros.h"
#include "viewer/view_search.h"
#include "viewer/view_state.h"

namespace tavix {

struct Console;

// How a run ended: the exit status, and the rows of the last screen that stay visible
// after an exit that does not restore the screen (0 and 0 for none).
struct ProgramEnd {
  int status = 0;
  int keepFirst = 0;
  int keepLast = 0;
  std::string message;  // said on stderr once the terminal is back, if not empty, after "tavix: "
};

// One reading of the view loop: a character (typed, or a letter clicked on the status
// line), an extended key (or a clicked arrow), a click beside the mouse map (code 77), or
// the wheel turned (the code its notches, negative up).
struct ViewCommand {
  enum Kind { kCharacter, kExtended, kMissedClick, kWheel } kind;
  int code;
};

// Ctrl-C, which a terminal in raw mode sends as a key: in the view it leaves as X does.
inline constexpr int kInterruptKey = 3;

// What a click on status-line column `col` stands for: an arrow acts as its key, a letter as
// the letter typed, columns 40 to 44 as X.
ViewCommand MouseMapCommand(int col);

// The viewer program: start-up, the choice of the file and every way out.
class Tavix {
 public:
  explicit Tavix(Console& con);

  // Runs the program on a DOS command tail until it ends. Further files named after the
  // tail's (DOS paths, from where the program starts) are viewed in turn with it.
  ProgramEnd Run(std::string_view commandTail, const std::vector<std::string>& moreFiles = {});

  ProgramState& State() { return state_; }
  CursorText& Text() { return text_; }
  const ViewState& View() const { return view_; }
  const MacroStates& Macros() const { return macros_; }
  const Document& Doc() const { return document_; }
  // The date the date macros show; the system date unless a test fixes it.
  void SetToday(MacroDate today) { macroRules_.today = today; }
  // Values the macros show instead of their own (--macro, the user's file of them).
  void SetMacroValues(MacroValues values) { macroRules_.given = std::move(values); }

  // Ends the run: the start drive and directory are made current again.
  [[noreturn]] void EndProgram(ProgramEnd how = {});
  void HidePointer();
  void ShowPointer();

 private:
  void StartUp(std::string_view commandTail);
  void ResolveSpecification();
  // Runs the file dialog; returns with the chosen file set, or ends the program.
  void ChooseFile();

  // Loading (load_step.cpp): true when the document is loaded and shown.
  bool LoadStep();
  Reading ReadingOf() const;
  // The title, the bars' fields and the first page of the document just loaded.
  void ShowDocument();
  // What a load's failure says: the code's words, or the reason a document gave.
  static std::string LoadFailureText(int code, const Document& failed);
  // Shown as for a file named on the command line, which ends the program, or as for one
  // chosen in the dialog, for about 4 seconds.
  void ShowLoadFailure(const std::string& message, bool ends);

  // Several files (several_files.cpp). The first of them that opens is shown; when none does,
  // the program ends as after a failed load of a file named on the command line.
  void OpenFirst();
  // Makes file k of the list the file specification, resolved from where the program started;
  // 0, or the code of why it names no file to open.
  int SelectEntry(std::size_t k);
  // Loads and shows file k, or shows why it cannot be; `ends` as for ShowLoadFailure.
  bool TryEntry(std::size_t k, bool ends);
  // ] and [: the next file of the list that opens in that direction, the view as it was when
  // none does; false when the list has none that way.
  bool OtherFile(int step);
  // The screen blanked and the bars drawn for the next file.
  void ClearForFile();

  // Drawing (load_step.cpp).
  RenderContext Render();
  void DrawLine(std::int64_t n, int row);
  void DrawLines(std::int64_t from, std::int64_t to, int firstRow);
  void WriteLineNumber();
  // A document drawn as a canvas: row n's 80 cells from the first column shown; the first
  // column on the status line when it is not 1; what the title says of the dialect.
  void DrawCanvasRow(const Canvas& canvas, std::int64_t n, int row);
  void WriteColumn();
  std::string DialectTag() const;
  // Left and Right over a canvas wider than the screen.
  bool Sideways(int step);
  // --baud (playback.cpp): the document builds up on the page as its bytes come, until they
  // all have or a key or click shows it whole; then its last page.
  void PlayBack();
  // The bytes come by now since tick `start`, into `arrived`; false once they all have, or
  // once a key or click (taken) asks for the rest at once.
  bool PlaybackStep(std::uint32_t start, std::uint64_t& arrived);
  // Counts on over the next part of a large file, while nothing waits to be read.
  void CountLines();
  // Shows what counting has found: the count once known, the page anew if the lines changed.
  void ShowCounting();
  static constexpr std::uint64_t kCountStep = 4u << 20;

  // The view loop and its commands (view_loop.cpp). Returns when another file is wanted.
  void ViewLoop();
  ViewCommand ReadCommand();
  // A notch of the wheel is three lines, up or down.
  void Wheel(int notches);
  // ":" and the key after it.
  void ColonCommand();
  void Move(int keyCode);
  void Refuse(int keyCode);
  bool LineUp();
  bool LineDown();
  bool PageUp();
  bool PageDown();
  void Top();
  void End();
  void ToggleMono();
  // D: the screen cleared and the bars drawn again before the dialog runs.
  void ChooseAnother();
  // Search (view_search.cpp): "/" asks for a text, "n" and "N" go on to the next and the
  // previous place it stands.
  void Search(int key);
  // The characters the view shows of line n: a canvas's whole row.
  std::string ShownLine(std::int64_t n) const;
  std::optional<SearchMatch> SearchForward(std::int64_t line, std::size_t from) const;
  std::optional<SearchMatch> SearchBackward(std::int64_t line, std::size_t before) const;
  // The page with the found line at its top (where the document's end leaves room), the
  // found text marked.
  void ShowMatch(const SearchMatch& found);
  // The marked cells as they were drawn.
  void Unmark();
  [[noreturn]] void ExitRestoring();
  [[noreturn]] void ExitWithoutRestoring();

  Console& con_;
  ProgramState state_;
  CursorText text_;
  Document document_;
  ViewState view_;
  MacroStates macros_;
  MacroRules macroRules_;           // the view's: today's date, and the values given
  std::string endNote_;             // the message of every end from now on
  unsigned layout_ = 0;             // the document's line layout that the screen shows
  std::vector<std::string> files_;  // the files named on the command line, as DOS specifications
  std::size_t fileIndex_ = 0;       // the one of them shown, or shown last
  std::optional<SearchText> search_;
  std::optional<SearchMatch> match_;  // where n and N go on from
  struct Mark {
    int row, col;
    RectBuffer cells;  // as drawn
  };
  std::optional<Mark> mark_;
};

}  // namespace tavix
