#include "picture/html_page.h"

#include <cstring>

#include "text/cp437.h"

namespace tavix {
namespace {

// What a character code is in the page's text: its glyph in UTF-8, or an entity. Eight bytes
// are copied whatever its length, so each is copied in one move.
struct Glyph {
  char bytes[8] = {};
  std::uint8_t size = 0;
};

std::array<Glyph, 256> MakeGlyphs() {
  std::array<Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    std::string_view text = Cp437ToUtf8(static_cast<std::uint8_t>(code));
    if (code == '<') text = "&lt;";
    if (code == '>') text = "&gt;";
    if (code == '&') text = "&amp;";
    text.copy(glyphs[code].bytes, sizeof glyphs[code].bytes);
    glyphs[code].size = static_cast<std::uint8_t>(text.size());
  }
  return glyphs;
}

const std::array<Glyph, 256> kGlyphs = MakeGlyphs();

// Each run writes at most this much: its tags and its glyphs, escaped.
constexpr std::size_t kMostRowBytes = CellRow::kCols * (sizeof(Glyph::bytes) + 32);
constexpr std::size_t kFlushAt = 256 * 1024;

std::string Hex(std::uint32_t rgb) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 15];
  return out;
}

// The cell is 16 pixels high, as the 8x16 font's: DejaVu Sans Mono (and Menlo and Vera,
// which share its measures) is exactly 16 pixels from ascent to descent at 13.75px, so
// backgrounds meet from line to line and box drawing and blocks join without gaps; the
// fonts after them are close to it. The blink takes 263 ms a phase, as the view's own.
std::string Head(std::string_view title, BlinkMode blink, std::string_view header) {
  std::string css =
      "body{margin:0;background:#000000}\n"
      "pre{display:inline-block;min-width:80ch;margin:0;padding:0;color:#AAAAAA;background:#000000;"
      "font-family:\"DejaVu Sans Mono\",Menlo,\"Bitstream Vera Sans Mono\",\"Cascadia Mono\",Consolas,"
      "\"Liberation Mono\",monospace;font-size:13.75px;line-height:16px;"
      "font-kerning:none;font-variant-ligatures:none}\n";
  for (int i = 0; i < 16; ++i) css += ".f" + std::to_string(i) + "{color:" + Hex(VgaColour(i)) + "}\n";
  for (int i = 0; i < 16; ++i) css += ".b" + std::to_string(i) + "{background:" + Hex(VgaColour(i)) + "}\n";
  if (blink != BlinkMode::kIce)
    css +=
        ".k{animation:tavix-blink .526s step-end infinite}\n"
        "@keyframes tavix-blink{50%{color:transparent}}\n"
        "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscaped(title) +
         "</title>\n<style>\n" + css + "</style>\n</head>\n<body>\n" + std::string(header) +
         // A newline straight after <pre> is dropped by the parser, so an empty first line
         // needs this one before it.
         "<pre>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string HtmlPage::ClassesOf(std::uint8_t attr, BlinkMode blink) {
  const CellPen pen = PenOf(attr, blink);
  std::string classes;
  if (pen.fg != 7) classes += "f" + std::to_string(pen.fg);
  if (pen.bg != 0) classes += (classes.empty() ? "b" : " b") + std::to_string(pen.bg);
  if (pen.blink) classes += classes.empty() ? "k" : " k";
  return classes;
}

HtmlPage::HtmlPage(std::string_view title, BlinkMode blink, PictureSink out, std::string_view header)
    : out_(std::move(out)), buffer_(kFlushAt + kMostRowBytes + 64) {
  for (int attr = 0; attr < 256; ++attr) {
    const std::string classes = ClassesOf(static_cast<std::uint8_t>(attr), blink);
    if (!classes.empty()) openTags_[attr] = "<span class=\"" + classes + "\">";
  }
  const std::string head = Head(title, blink, header);
  failed_ = !out_(head);
}

bool HtmlPage::Row(const CellRow& row) {
  return Row(std::span<const std::uint8_t>(row.bytes.data(), static_cast<std::size_t>(row.covered) * 2));
}

bool HtmlPage::Row(std::span<const std::uint8_t> cells) {
  if (failed_) return false;
  const std::size_t count = cells.size() / 2;
  // Room for the longest the row can take, whatever its width.
  const std::size_t need = count * (sizeof(Glyph::bytes) + 32) + 64;
  if (buffer_.size() - size_ < need && !Flush()) return false;
  if (buffer_.size() < need) buffer_.resize(need + kFlushAt);
  char* at = buffer_.data() + size_;
  std::size_t col = 0;
  while (col < count) {
    const std::uint8_t attr = cells[2 * col + 1];
    const std::string& open = openTags_[attr];
    std::memcpy(at, open.data(), open.size());
    at += open.size();
    for (; col < count && cells[2 * col + 1] == attr; ++col) {
      const Glyph& g = kGlyphs[cells[2 * col]];
      std::memcpy(at, g.bytes, sizeof g.bytes);
      at += g.size;
    }
    if (!open.empty()) {
      std::memcpy(at, "</span>", 7);
      at += 7;
    }
  }
  *at++ = '\n';
  size_ = static_cast<std::size_t>(at - buffer_.data());
  return size_ < kFlushAt || Flush();
}

bool HtmlPage::Flush() {
  if (!failed_ && size_ > 0) failed_ = !out_(std::string_view(buffer_.data(), size_));
  size_ = 0;
  return !failed_;
}

bool HtmlPage::Finish() {
  if (failed_) return false;
  static constexpr std::string_view kTail = "</pre>\n</body>\n</html>\n";
  std::memcpy(buffer_.data() + size_, kTail.data(), kTail.size());
  size_ += kTail.size();
  return Flush();
}

}  // namespace tavix
