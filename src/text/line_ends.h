#pragma once
#include <cstdint>
#include <string_view>

namespace tavix {

// The line ends of a text seen so far: CR LF pairs, LFs alone and CRs alone, counted as the
// bytes come in pieces of any size.
class LineEndCount {
 public:
  void Feed(std::string_view bytes);
  // The text has ended: a CR at its very end is a CR alone.
  void Finish();

  std::uint64_t crLf = 0, lf = 0, cr = 0;
  // A file reads as one of LF lines when its lines end with LF and never with CR LF.
  bool LfLines() const { return lf > 0 && crLf == 0; }
  // "CR LF", "LF", "CR", "mixed" (more than one kind) or "none".
  std::string_view Kinds() const;

 private:
  bool pendingCr_ = false;
};

// Whether a whole text reads as one of LF lines, as LineEndCount::LfLines would say once fed
// all of it; its first CR LF settles it, so few texts are read to the end.
bool LfLinesOf(std::string_view text);

}  // namespace tavix
