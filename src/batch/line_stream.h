#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace tavix {

// Cuts a display file into its lines as the viewer's document does (CR ends a line, the
// byte after every CR is skipped, trailing zeros and one 1Ah before them are not text, and
// the line count of the file decides how many lines there are), but in one pass over the
// bytes and in constant memory, so files and lines of any size can be converted.
class LineStream {
 public:
  struct Sink {
    virtual ~Sink() = default;
    virtual void LineData(std::string_view piece) = 0;  // part of the current line
    virtual void LineEnd() = 0;                          // the current line is complete
  };

  explicit LineStream(Sink& sink) : sink_(sink) {}
  void Feed(std::string_view bytes);
  // The file has ended: the held-back tail is settled and the last line ends.
  void Finish();
  std::uint64_t Lines() const { return lines_; }

 private:
  void Text(std::string_view bytes);  // bytes known to be text
  void ReleaseHeld();
  void EndLine();

  Sink& sink_;
  std::uint64_t size_ = 0;
  // A suffix that may still turn out not to be text: zeros, or one 1Ah and zeros.
  bool heldEof_ = false;
  std::uint64_t heldZeros_ = 0;
  bool skipNext_ = false;    // the byte after a CR belongs to no line
  bool lastWasCr_ = false;   // the last two raw bytes, for the final line-count rule
  bool lastButOneWasCr_ = false;
  bool lastWasLf_ = false;
  std::uint64_t lines_ = 0;
};

// Reads a whole file descriptor through a LineStream in fixed-size chunks. Returns 0, or
// the errno of a failed read.
int StreamLines(int fd, LineStream& stream);

}  // namespace tavix
