#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "text/macros.h"
#include "text/sgr.h"

namespace tavix::batch {

// Draws document lines as the viewer draws them on a screen row (macros replaced, colour
// codes turned into colours, cut at column 79 with the overflow mark in column 80), straight
// to UTF-8 glyphs and SGR colour changes: one pass over each line, no screen in between.
// The colour state runs on from line to line, as in the viewer.
class CatRenderer {
 public:
  // The most a drawn line can take, however long the line: 80 cells and their colours.
  static constexpr std::size_t kMaxLineBytes = 2048;

  // `plain`: the characters alone, no escape sequence at all (--color=never).
  CatRenderer(bool colourMode, BlinkMode blink, MacroRules macros, bool plain = false);
  ~CatRenderer();
  CatRenderer(const CatRenderer&) = delete;
  CatRenderer& operator=(const CatRenderer&) = delete;
  CatRenderer(CatRenderer&&) noexcept;
  CatRenderer& operator=(CatRenderer&&) noexcept;

  // One that draws rows as this one does now, on tables of its own: for rows drawn on another
  // thread, since each fills its tables as it goes.
  CatRenderer RowsAlike() const;

  // Writes the drawn line and its "\n" at `out`, which has kMaxLineBytes of room; returns
  // where they end.
  char* Line(std::string_view line, char* out);

  // The most a canvas row of `width` cells can take.
  static std::size_t RowBytes(int width) { return static_cast<std::size_t>(width) * 24 + 16; }
  // Writes a row of cells (character and attribute, two bytes each) and its "\n" at `out`,
  // which has RowBytes of room: the cells up to the last that is not a blank in the terminal's
  // own colours, which the rest of the line shows anyway. Returns where they end.
  char* Row(std::span<const std::uint8_t> cells, char* out);

  // Bit 7 as a bright background from here on (a file in iCE colours), or as the run's blink
  // mode has it.
  void UseIce(bool ice);

 private:
  struct Cells;
  struct Tables;
  // Nothing when a macro begins somewhere and `macrosDone` is false.
  char* Draw(std::string_view text, char* out, bool macrosDone);
  bool Segment(Cells& cells, std::string_view text, std::uint8_t attr);

  bool colourMode_;
  bool plain_;
  MacroRules rules_;
  MacroStates macros_;  // as the viewer keeps them; a stream shows no status line
  std::uint8_t colour_ = 0x07;
  std::string replaced_;
  std::unique_ptr<Tables> own_, ice_;
  Tables* tables_;
};

}  // namespace tavix::batch
