#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class FileServices;

// The whole display file as it lies on disk, with its line count. Lines are cut out of
// the bytes whenever they are needed; nothing is indexed or converted.
class Document {
 public:
  // Loads the named file; 0, or the code of the failure (53, 14, 62, 7, or the code
  // the open or the read set). A failure after the allocation leaves no usable document.
  int Load(FileServices& files, std::string_view name);
  int LineCount() const { return lines_; }
  // Line n (1 to LineCount) without its CR and without the byte that follows the CR
  // before it; line 0 and lines beyond the text are empty.
  std::string GetLine(int n) const;
  std::int32_t Size() const { return size_; }

  // The most a file may hold to be loaded: 65,535 bytes for line texts less a reserve of
  // 1,280, since one line can be as long as the whole file.
  static constexpr std::int32_t kMaxBytes = 65535 - 1280;

 private:
  // Where the CR that ends line n - 1 stands (-2 before line 1); -1 for none left.
  std::int64_t CrBefore(int n) const;

  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(4, 0);  // whole 16-bit words
  std::int32_t size_ = 0;
  std::int32_t lastOffset_ = -1;
  int lines_ = 0;
  // Exporting and paging fetch lines in order; remembering the last line's start keeps that
  // linear instead of rescanning from the start for every line. Results are the same.
  mutable int cachedLine_ = 1;
  mutable std::int64_t cachedCr_ = -2;
};

}  // namespace tavix
