/*
 * Turns a screen page into text and back, and compares a page with the one a fixture file holds.
 * GoldenDiff either rewrites the file from GoldenText or reads it with Parse and goes through both
 * pages cell by cell. Drawing and reading must mirror each other: DecodeUtf8 and CodeOf take back
 * what GlyphOf and AppendUtf8 write, so a change to one side needs its match on the other.
 */
#include "support/golden_screen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "e2e/glyphs.h"  // the test-side table of the PC's glyphs

namespace tavix::testing {
namespace {

constexpr char32_t kNulGlyph = 0x2400;

char32_t GlyphOf(std::uint8_t code) { return code == 0 ? kNulGlyph : e2e::Glyph(code); }

// Searches the table from code 1, as code 0 has its own glyph, and takes the lowest code should
// two share one.
std::optional<std::uint8_t> CodeOf(char32_t glyph) {
  if (glyph == kNulGlyph) return 0;
  for (int code = 1; code < 256; ++code)
    if (e2e::kGlyphs[static_cast<std::size_t>(code)] == glyph) return static_cast<std::uint8_t>(code);
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow, and the mask keeps its payload: for E2 90 80,
    // extra is 2, the mask is 0x0F, and c grows from 2 to 0x90 to 0x2400.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string DrawnRow(const VideoPage& page, int row) {
  std::string out = "|";
  for (int col = 1; col <= kScreenCols; ++col) AppendUtf8(out, GlyphOf(page.Char(row, col)));
  return out + "|";
}

std::string AttrRow(const VideoPage& page, int row) {
  std::string out;
  char hex[3];
  for (int col = 1; col <= kScreenCols; ++col) {
    std::snprintf(hex, sizeof hex, "%02X", page.Attr(row, col));
    out += hex;
  }
  return out;
}

std::string PathOf(const std::string& name) { return std::string(TAVIX_GOLDEN_DIR) + "/" + name + ".screen"; }

// The picture a golden file holds, or why it holds none.
std::optional<VideoPage> Parse(std::istream& in, std::string& why) {
  std::vector<std::string> lines;
  // Lines with '#' are skipped only until the first other line is kept, since a later one counts
  // as data; an empty line also ends the heading. Empty lines at the end are dropped below.
  for (std::string line; std::getline(in, line);)
    if (!(lines.empty() && !line.empty() && line[0] == '#')) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 2 * kScreenRows) {
    why = std::to_string(lines.size()) + " rows instead of 50";
    return std::nullopt;
  }
  VideoPage page;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::vector<char32_t> glyphs = DecodeUtf8(lines[static_cast<std::size_t>(row - 1)]);
    const std::string& attrs = lines[static_cast<std::size_t>(kScreenRows + row - 1)];
    // Counted in characters after decoding, as a glyph takes one to three bytes: 80 cells and two
    // bars make 82. The size is tested first, so front and back are not asked of an empty row.
    if (glyphs.size() != kScreenCols + 2 || glyphs.front() != U'|' || glyphs.back() != U'|' ||
        attrs.size() != 2 * kScreenCols) {
      why = "row " + std::to_string(row) + " is not 80 cells";
      return std::nullopt;
    }
    // The left bar is glyph 0, so column 1 is glyph 1, while the attributes start at offset 0 with
    // two digits each: column 80 is at 158.
    for (int col = 1; col <= kScreenCols; ++col) {
      const std::optional<std::uint8_t> code = CodeOf(glyphs[static_cast<std::size_t>(col)]);
      if (!code) {
        why = "row " + std::to_string(row) + ", column " + std::to_string(col) + " is no PC glyph";
        return std::nullopt;
      }
      page.Char(row, col) = *code;
      page.Attr(row, col) =
          static_cast<std::uint8_t>(std::stoi(attrs.substr(static_cast<std::size_t>(2 * (col - 1)), 2), nullptr, 16));
    }
  }
  return page;
}

}  // namespace

std::string GoldenText(const VideoPage& page) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) out += DrawnRow(page, row) + "\n";
  for (int row = 1; row <= kScreenRows; ++row) out += AttrRow(page, row) + "\n";
  return out;
}

std::string GoldenDiff(const VideoPage& page, const std::string& name) {
  const std::string path = PathOf(name);
  if (const char* update = std::getenv("TAVIX_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << "# " << name << ": 25 rows of the PC's glyphs (code 0 as U+2400), then\n"
                                          << "# 25 rows of attributes in hex; TAVIX_UPDATE_GOLDEN=1 rewrites it\n"
                                          << GoldenText(page);
    return "rewrote " + path + "; look at it and run the test again";
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "no golden screen " + path + " (TAVIX_UPDATE_GOLDEN=1 writes it)";
  std::string why;
  const std::optional<VideoPage> want = Parse(in, why);
  if (!want) return path + ": " + why;
  std::ostringstream out;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string cells, marks(kScreenCols, ' ');
    int differing = 0;
    for (int col = 1; col <= kScreenCols; ++col) {
      const int wc = want->Char(row, col), gc = page.Char(row, col), wa = want->Attr(row, col),
                ga = page.Attr(row, col);
      // A cell that differs in its attribute alone also counts, though the two drawn rows then
      // look the same.
      if (wc == gc && wa == ga) continue;
      marks[static_cast<std::size_t>(col - 1)] = '^';
      // The mark is set and the count raised before this skip, so cells past the eighth still show
      // in both and only their values are left out.
      if (++differing > 8) continue;
      char cell[48];
      std::snprintf(cell, sizeof cell, " %d: %02X/%02X %02X/%02X;", col, wc, wa, gc, ga);
      cells += cell;
    }
    if (differing == 0) continue;
    while (marks.back() == ' ') marks.pop_back();
    // The marks are indented by eight, the width of "  want " and the bar, so each '^' stands
    // under its column.
    out << "row " << row << ", " << differing << " cells (column: want char/attr, got char/attr):" << cells
        << (differing > 8 ? " ..." : "") << "\n  want " << DrawnRow(*want, row) << "\n  got  " << DrawnRow(page, row)
        << "\n        " << marks << "\n";
  }
  const std::string diff = out.str();
  return diff.empty() ? diff : path + " differs:\n" + diff;
}

}  // namespace tavix::testing
