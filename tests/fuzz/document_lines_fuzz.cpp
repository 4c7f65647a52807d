// Target for the document's lines of any file: found through the kept line ends in any order,
// from the end without counting, and by the line-end count's rule for LF lines, they are the
// lines the line helpers cut out of the whole file (once each LF is a CR LF, for LF lines).
#include <cstdint>
#include <string>
#include <vector>

#include "document/line_index.h"
#include "fuzz/fuzz_check.h"
#include "support/document_lines.h"
#include "text/line_ends.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  const std::string file(reinterpret_cast<const char*>(data), size);
  LineEndCount ends;
  // In pieces of a size the input chooses, as a stream is read.
  const std::size_t piece = size > 0 ? 1 + data[0] % 7 : 1;
  for (std::size_t at = 0; at < size; at += piece) ends.Feed(std::string_view(file).substr(at, piece));
  ends.Finish();
  const bool lf = file.find('\n') != std::string::npos && file.find("\r\n") == std::string::npos;
  FUZZ_CHECK(ends.LfLines() == lf);
  FUZZ_CHECK(LfLinesOf(file) == lf);
  if (size == 0) return 0;  // an empty file is never loaded

  // The text ends before trailing zeros and one mark before them, as the document has it.
  std::uint64_t last = size - 1;
  while (last > 0 && data[last] == 0) --last;
  const std::uint64_t textEnd = data[last] == 26 ? last : last + 1;
  LineIndex index;
  index.Reset(data, textEnd, size, lf);
  const std::vector<std::string> lines = testing::DocumentLines(file);
  FUZZ_CHECK(index.HasLine(lines.size()));
  FUZZ_CHECK(!index.HasLine(lines.size() + 1));
  const auto span = [&](std::uint64_t n) {
    const auto [first, last] = index.LineSpan(n);
    return file.substr(first, last - first);
  };
  // Backwards, then forwards: the kept places and the last line looked up both serve.
  for (std::uint64_t n = lines.size(); n >= 1; --n) FUZZ_CHECK(span(n) == lines[n - 1]);
  for (std::uint64_t n = 1; n <= lines.size(); ++n) FUZZ_CHECK(span(n) == lines[n - 1]);
  FUZZ_CHECK(index.Done() && index.Lines() == lines.size());
  for (std::uint64_t k : {std::uint64_t{1}, std::uint64_t{23}, std::uint64_t{lines.size()}}) {
    const auto tail = index.LastSpans(k);
    FUZZ_CHECK(tail.size() == std::min<std::uint64_t>(k, lines.size()));
    for (std::size_t i = 0; i < tail.size(); ++i)
      FUZZ_CHECK(file.substr(tail[i].first, tail[i].second - tail[i].first) == lines[lines.size() - tail.size() + i]);
  }
  return 0;
}
