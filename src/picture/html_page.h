#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/cell_rows.h"
#include "picture/picture_sink.h"
#include "text/sgr.h"

namespace tavix {

// A standalone HTML page of a document, written as its lines come: one <pre> of the cells'
// CP437 glyphs as Unicode text, each run of one attribute a <span> with classes for its
// VGA colours (f0 to f15, b0 to b15) and, unless BlinkMode::kIce turns bit 7 into bright
// backgrounds, "k" for blinking. No script and nothing outside the page.
// Text for HTML, in an element or an attribute's quotes: & < > " as entities.
std::string HtmlEscaped(std::string_view text);

class HtmlPage {
 public:
  // `title` is UTF-8 text; it is escaped here. `header` is HTML put before the picture, as
  // it is.
  HtmlPage(std::string_view title, BlinkMode blink, PictureSink out, std::string_view header = {});

  // Each returns false once the sink has failed; nothing more is written then.
  bool Row(const CellRow& row);
  // A row of cells (character and attribute, two bytes each), all of them drawn.
  bool Row(std::span<const std::uint8_t> cells);
  bool Finish();

  // The classes of a run of attribute `attr` ("f14 b1 k"), empty for the page's own 07h.
  static std::string ClassesOf(std::uint8_t attr, BlinkMode blink);

 private:
  bool Flush();

  PictureSink out_;
  // Per attribute: the tag that opens its run, empty where the page's colours serve.
  std::array<std::string, 256> openTags_;
  std::vector<char> buffer_;
  std::size_t size_ = 0;
  bool failed_ = false;
};

}  // namespace tavix
