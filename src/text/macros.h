#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavix {

// The paging states that the status line shows; kept by the caller across
// lines and never reset by a new line, page or file.
struct MacroStates {
  bool p = false;  // set by "@POFF@", cleared by "@PON@"
  bool q = false;  // set by "@QOFF@", cleared by "@QON@"
};

struct MacroDate {
  int year;
  int month;
  int day;
};

// Today's date from the local clock.
MacroDate TodayLocal();

// What a line's macros become.
enum class MacroMode {
  kExpand,  // what the view shows: each replaced by its value, the switches by nothing
  kStrip,   // removed, as the view finds them
  kKeep,    // left as they stand, their text read as any other
  // Left as they stand but with their letters in lower case: a canvas drawn so, set beside
  // one drawn with kKeep, differs exactly in the cells of the letters of the line's macros.
  kMark,
};

// Values given for the macros that show data, by macro ("@SYSDATE@"), in code page 437.
using MacroValues = std::map<std::string, std::string, std::less<>>;

// How the macros of a line are replaced: the view's own way (a date alone) unless told.
struct MacroRules {
  MacroRules() = default;
  MacroRules(MacroDate date) : today(date) {}  // the view's: every macro shows its own value
  // Macros left as they stand, as the view's exports write them.
  static MacroRules Kept() {
    MacroRules kept;
    kept.mode = MacroMode::kKeep;
    return kept;
  }
  MacroMode mode = MacroMode::kExpand;
  MacroDate today{};
  MacroValues given;         // shown instead of their own values
  bool clearScreen = false;  // kExpand: "@CLS@" as ESC[2J ESC[H, for a caller's ANSI terminal
};

// Replaces the first occurrence of each known macro, macro by macro in a
// fixed order, each search running on the line as changed so far (kExpand,
// kStrip; the states change as in the view); kKeep leaves the line as it is and
// kMark lowers the letters of every macro that begins anywhere in it, read
// from left to right.
void SubstituteMacros(std::string& line, MacroStates& states, const MacroRules& rules);

// Whether a known macro begins `text`. SubstituteMacros leaves a line in which none begins
// anywhere as it is.
bool StartsWithMacro(std::string_view text);
// The length of the known macro that begins `text`, 0 for none.
std::size_t MacroLengthAt(std::string_view text);
// Whether a known macro begins anywhere in `text`.
bool HoldsMacro(std::string_view text);

// Whether `text` is the start of a known macro, or the whole of one: what a writer of text
// that must not become a macro watches for.
bool IsMacroStart(std::string_view text);

// "keep", "expand" or "strip"; none for any other name.
std::optional<MacroMode> MacroModeNamed(std::string_view name);

// The most characters a given value has: what a line of the view shows.
inline constexpr std::size_t kMostMacroValue = 79;

// One NAME=VALUE (UTF-8) into `values`: NAME a macro that shows data (DATAPHONE, HOMEPHONE,
// SYSDATE, LASTDATEON, SYSTIME), in any case, with or without its "@"s; VALUE its text in
// code page 437, without "@" (which would begin a code or a macro) or a character that a
// caller's terminal acts on, at most kMostMacroValue characters, or nothing. The error
// (naming the macro, for the caller to say where it was given), or empty.
std::string TakeMacroValue(std::string_view setting, MacroValues& values);

// The lines of a file of such settings: blank lines and lines whose first character other
// than blanks is "#" are skipped; blanks around the name and the value are not part of them.
// The first bad line's error, as "NAME:LINE: what", or empty.
std::string TakeMacroSettings(std::string_view text, std::string_view name, MacroValues& values);

}  // namespace tavix
