#pragma once
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/bounded_wait.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "text/cp437.h"
#include "text/utf8_text.h"

namespace tavix::testing {

// The VGA board's colours, written out here so the program's own table is checked.
inline constexpr std::uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A cell as an onlooker sees it: its glyph and its VGA colours. Code 0 and the space share a
// glyph, so cells are compared by glyph, not by code.
struct SeenCell {
  char32_t glyph = U' ';
  std::uint32_t fg = 0, bg = 0;  // 0xRRGGBB
  bool blinks = false;
  bool operator==(const SeenCell&) const = default;
};
using SeenRows = std::vector<std::vector<SeenCell>>;

inline std::string Describe(const SeenCell& cell);

// The cells of --cat's output (UTF-8 and SGR with the 16 colours, one line a row), as a
// terminal would show them; bright backgrounds (100 to 107) are --blink=ice's.
inline SeenRows CellsOfCat(std::string_view out);

// A PNG decoded by libpng, expanded to 8-bit RGB (or, without `expand`, as it is stored),
// one row at a time. False, with `error`, when it is no valid PNG.
struct PngSize {
  std::uint32_t width = 0, height = 0;
};
inline bool ReadPngRows(const std::filesystem::path& path, PngSize& size,
                        const std::function<void(std::uint32_t y, const std::uint8_t* rgb)>& row, std::string& error,
                        bool expand = true);

// How the glyphs' pixels are laid out beyond the font: VGA's 9th column after each glyph (the
// glyph's last column again for C0h-DFh, background otherwise), and rows stretched num/den
// times, the picture's row y showing the glyphs' row floor(y * den / num), its height
// rounded to the nearest row.
struct PixelLayout {
  bool ninth = false;
  std::uint64_t num = 1, den = 1;
};

// Rows of 8-bit RGB pixels, the size first, then each row in turn to `row`; false, with
// `error`, when they cannot be read.
using PixelRow = std::function<void(std::uint32_t y, const std::uint8_t* rgb)>;
using PixelRows = std::function<bool(PngSize& size, const PixelRow& row, std::string& error)>;

// What differs between the pixels `read` gives and `rows` drawn in a font of `width` x
// `height` cells whose glyphs `pixel` gives (code, x, y), `columns` cells across: the size,
// and each pixel against its cell's foreground or background; cells past a row's end are all
// black. Empty when none.
inline std::string PixelDifferences(const PixelRows& read, const SeenRows& rows, int width, int height,
                                    const std::function<bool(std::uint8_t code, int x, int y)>& pixel, int columns = 80,
                                    PixelLayout layout = {});
// The same for the PNG at `path`.
inline std::string PngDifferences(const std::filesystem::path& path, const SeenRows& rows, int width, int height,
                                  const std::function<bool(std::uint8_t code, int x, int y)>& pixel, int columns = 80,
                                  PixelLayout layout = {});

// The page in a real headless Chromium, read back character by character: each <pre> row's
// glyphs with their computed colours (the background of the nearest element that has one)
// at the start of any animation, and whether the glyph's colour goes transparent half a
// blink on. Also checks that every glyph sits on the grid of 80 columns and 16-pixel rows;
// `layout` gets what did not. None, and `why` says it, when no browser can be run here.
inline std::optional<SeenRows> ReadPageInBrowser(const std::filesystem::path& page,
                                                 const std::filesystem::path& workDir, std::string& layout,
                                                 std::string& why);

// Why there is no Chromium here, or empty when there is one.
inline std::string BrowserMissing();

// The definitions, and what they share.

// SGR numbers its colours red, green, blue from bit 0; the PC blue, green, red.
inline int PcOfAnsi(int a) { return ((a & 1) << 2) | (a & 2) | ((a & 4) >> 2); }

// Reads the page's cells into a <pre id="tavix-read">: a line a row, each cell
// "glyph.fg.bg.hidden" in hex ("t" for transparent), and "bad ..." lines for glyphs off the grid.
inline constexpr std::string_view kPageReader = R"JS(
<script>
(() => {
  const pre = document.querySelector('pre');
  const animations = document.getAnimations();
  for (const a of animations) { a.pause(); a.currentTime = 0; }
  const hex = c => {
    const m = c.match(/rgba?\((\d+), (\d+), (\d+)(?:, ([\d.]+))?\)/);
    if (!m) return '?';
    if (m[4] !== undefined && Number(m[4]) === 0) return 't';
    return ((+m[1] << 16) | (+m[2] << 8) | +m[3]).toString(16);
  };
  const backgroundOf = el => {
    for (; el; el = el.parentElement) {
      const b = hex(getComputedStyle(el).backgroundColor);
      if (b !== 't') return b;
    }
    return 't';
  };
  const box = pre.getBoundingClientRect();
  const cellWidth = box.width / 80;
  const rows = [[]];
  const bad = [];
  const range = document.createRange();
  let topOffset = null;
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.data;
    for (let i = 0; i < text.length; ++i) {
      const cp = text.codePointAt(i);
      if (cp === 10) { rows.push([]); continue; }
      const row = rows.length - 1, col = rows[row].length;
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      if (topOffset === null) topOffset = r.top - box.top - row * 16;
      const dx = r.left - box.left - col * cellWidth, dy = r.top - box.top - row * 16 - topOffset;
      if (bad.length < 20 && (Math.abs(dx) > 0.5 || Math.abs(dy) > 0.5 || Math.abs(r.width - cellWidth) > 0.5))
        bad.push(`bad ${row} ${col} ${cp.toString(16)} dx=${dx} dy=${dy} w=${r.width} cell=${cellWidth}`);
      rows[row].push({cp, el: node.parentElement});
    }
  }
  rows.pop();  // the text ends with its last line's newline
  const seen = new Map();
  for (const row of rows) for (const c of row) if (!seen.has(c.el))
    seen.set(c.el, {fg: hex(getComputedStyle(c.el).color), bg: backgroundOf(c.el)});
  for (const a of animations) a.currentTime = 390;  // halfway through the hidden phase
  for (const [el, s] of seen) s.hidden = hex(getComputedStyle(el).color);
  const lines = rows.map(row => row.map(c => {
    const s = seen.get(c.el);
    return `${c.cp.toString(16)}.${s.fg}.${s.bg}.${s.hidden}`;
  }).join(' '));
  const out = document.createElement('pre');
  out.id = 'tavix-read';
  out.textContent = bad.concat(lines).join('\n') + '\n';
  document.body.appendChild(out);
})();
</script>
)JS";

inline std::uint32_t HexOrTransparent(const std::string& s) {
  return s == "t" ? 0xFF000000u : static_cast<std::uint32_t>(std::stoul(s, nullptr, 16));
}

// Runs `argv` with its output to `out` and its error to `err`, its home and temporary
// files in `home`; gives up after `limit`. The exit status, or -1.
inline int RunQuietly(const std::vector<std::string>& argv, const std::filesystem::path& home,
                      const std::filesystem::path& out, const std::filesystem::path& err, std::chrono::seconds limit) {
  const pid_t child = ForkTied();
  if (child < 0) return -1;
  // Marked, so that what it leaves (a crash handler of its own session) is ended with it.
  const std::string mark = "TAVIX_QUIET_RUN=" + home.string();
  if (child == 0) {
    ::setpgid(0, 0);
    ::putenv(const_cast<char*>(mark.c_str()));
    const int in = ::open((home / "stdin").c_str(), O_RDONLY | O_CREAT, 0600);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
      ::setenv(name, home.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      EndMarkedProcesses(mark);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-child, SIGKILL);  // helpers it may have left
  EndMarkedProcesses(mark);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file's path as a file: URL.
inline std::string FileUrl(const std::filesystem::path& path) {
  std::string url = "file://";
  for (const char c : std::filesystem::absolute(path).string()) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || std::string_view("/-._~").find(c) != std::string_view::npos) {
      url += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      url += hex;
    }
  }
  return url;
}

inline std::string ChromiumPath() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/chromium").c_str(), X_OK) == 0) return dir + "/chromium";
  return "";
}

inline std::string Describe(const SeenCell& c) {
  char text[64];
  std::snprintf(text, sizeof text, "U+%04X %06X on %06X%s", static_cast<unsigned>(c.glyph), c.fg, c.bg,
                c.blinks ? " blinking" : "");
  return text;
}

inline SeenRows CellsOfCat(std::string_view out) {
  SeenRows rows(1);
  int fg = 7, bg = 0;
  bool blink = false;
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] == '\n') {
      rows.emplace_back();
      ++i;
    } else if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      const std::size_t end = out.find('m', i);
      std::stringstream params(std::string(out.substr(i + 2, end - i - 2)));
      for (std::string p; std::getline(params, p, ';');) {
        const int n = std::stoi(p);
        if (n == 0)
          fg = 7, bg = 0, blink = false;
        else if (n == 5)
          blink = true;
        else if (n >= 30 && n <= 37)
          fg = PcOfAnsi(n - 30);
        else if (n >= 90 && n <= 97)
          fg = 8 + PcOfAnsi(n - 90);
        else if (n >= 40 && n <= 47)
          bg = PcOfAnsi(n - 40);
        else if (n >= 100 && n <= 107)
          bg = 8 + PcOfAnsi(n - 100);
      }
      i = end + 1;
    } else {
      const Utf8Step step = NextUtf8(out.substr(i));
      i += step.length;
      rows.back().push_back({step.value, kVga[fg], kVga[bg], blink});
    }
  }
  rows.pop_back();  // after the last newline
  return rows;
}

inline bool ReadPngRows(const std::filesystem::path& path, PngSize& size,
                        const std::function<void(std::uint32_t, const std::uint8_t*)>& row, std::string& error,
                        bool expand) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return error = "cannot open " + path.string(), false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> pixels;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return error = "libpng could not read " + path.string(), false;
  }
  png_init_io(png, file);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  size = {png_get_image_width(png, info), png_get_image_height(png, info)};
  if (expand) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  png_read_update_info(png, info);
  pixels.resize(png_get_rowbytes(png, info));
  for (std::uint32_t y = 0; y < size.height; ++y) {
    png_read_row(png, pixels.data(), nullptr);
    row(y, pixels.data());
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

inline std::string PngDifferences(const std::filesystem::path& path, const SeenRows& rows, int width, int height,
                                  const std::function<bool(std::uint8_t, int, int)>& pixel, int columns,
                                  PixelLayout layout) {
  return PixelDifferences(
      [&](PngSize& size, const PixelRow& row, std::string& error) { return ReadPngRows(path, size, row, error); }, rows,
      width, height, pixel, columns, layout);
}

inline std::string PixelDifferences(const PixelRows& read, const SeenRows& rows, int width, int height,
                                    const std::function<bool(std::uint8_t, int, int)>& pixel, int columns,
                                    PixelLayout layout) {
  PngSize size;
  std::string differences;
  int shown = 0;
  auto differ = [&](const std::string& what) {
    if (++shown <= 10) differences += what + "\n";
  };
  const int cellWidth = width + (layout.ninth ? 1 : 0);
  std::string error;
  const bool done = read(
      size,
      [&](std::uint32_t y, const std::uint8_t* rgb) {
        const std::uint64_t glyphRow = y * layout.den / layout.num;
        const std::size_t line = glyphRow / static_cast<std::uint32_t>(height);
        if (line >= rows.size()) return;
        const int cy = static_cast<int>(glyphRow % static_cast<std::uint32_t>(height));
        for (std::size_t col = 0;
             col < static_cast<std::size_t>(columns) && col * static_cast<std::size_t>(cellWidth) < size.width; ++col) {
          const SeenCell cell = col < rows[line].size() ? rows[line][col] : SeenCell{U' ', 0, 0, false};
          const std::optional<std::uint8_t> code = Cp437FromUnicode(cell.glyph);
          for (int cx = 0; cx < cellWidth; ++cx) {
            const std::uint8_t* p =
                rgb + (col * static_cast<std::size_t>(cellWidth) + static_cast<std::size_t>(cx)) * 3;
            const std::uint32_t got = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            const bool lit = !code        ? false
                             : cx < width ? pixel(*code, cx, cy)
                                          : *code >= 0xC0 && *code <= 0xDF && pixel(*code, width - 1, cy);
            const std::uint32_t want = lit ? cell.fg : cell.bg;
            if (got != want) {
              char text[160];
              std::snprintf(text, sizeof text, "line %zu column %zu pixel %d,%d (picture row %u): %06X, not %06X (%s)",
                            line + 1, col + 1, cx, cy, y, got, want, Describe(cell).c_str());
              differ(text);
            }
          }
        }
      },
      error);
  if (!done) return error;
  const std::uint32_t wantWidth = static_cast<std::uint32_t>(columns) * static_cast<std::uint32_t>(cellWidth);
  const std::uint64_t glyphRows = rows.size() * static_cast<std::uint64_t>(height);
  const auto wantHeight = static_cast<std::uint32_t>((2 * glyphRows * layout.num + layout.den) / (2 * layout.den));
  if (size.width != wantWidth || size.height != wantHeight)
    differences = "size " + std::to_string(size.width) + "x" + std::to_string(size.height) + ", not " +
                  std::to_string(wantWidth) + "x" + std::to_string(wantHeight) + "\n" + differences;
  if (shown > 10) differences += "and " + std::to_string(shown - 10) + " more\n";
  return differences;
}

inline std::string BrowserMissing() {
  return ChromiumPath().empty() ? "no chromium here (scripts/setup-deps installs it)" : "";
}

// Loads `page` in headless Chromium from the file system, and gives its DOM once loaded,
// in `dom`, and where the element that `open` begins lies in it, to its "</pre>": false, with
// `why`, when there is no such element. Chromium's home is `home`.
inline bool DumpDom(const std::filesystem::path& page, const std::filesystem::path& home, const std::string& open,
                    std::string& dom, std::size_t& from, std::size_t& to, std::string& why) {
  std::vector<std::string> argv = {ChromiumPath(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--disable-crash-reporter",
                                   "--user-data-dir=" + (home / "profile").string(),
                                   "--dump-dom",
                                   FileUrl(page)};
  if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  const int status = RunQuietly(argv, home, home / "dom.html", home / "chromium.log", std::chrono::seconds(40));
  dom = ReadFile(home / "dom.html");
  from = dom.find(open);
  to = dom.find("</pre>", from);
  if (status == 0 && from != std::string::npos && to != std::string::npos) return true;
  why = "chromium gave no reading (status " + std::to_string(status) + "): " + ReadFile(home / "chromium.log");
  return false;
}

// Writes `page` to `copy` with `script` at the end of its body, after making Chromium's
// home `home`: false, with `why`, where there is no browser or no body.
inline bool CopyWithScript(const std::filesystem::path& page, std::string_view script,
                           const std::filesystem::path& home, const std::filesystem::path& copy, std::string& why) {
  why = BrowserMissing();
  if (!why.empty()) return false;
  std::filesystem::create_directories(home);
  std::string html = ReadFile(page);
  const std::size_t body = html.rfind("</body>");
  if (body == std::string::npos) return why = "the page has no </body>", false;
  html.insert(body, script);
  std::ofstream(copy, std::ios::binary) << html;
  return true;
}

inline std::optional<SeenRows> ReadPageInBrowser(const std::filesystem::path& page,
                                                 const std::filesystem::path& workDir, std::string& layout,
                                                 std::string& why) {
  const std::filesystem::path home = workDir / "browser", read = home / "read.html";
  if (!CopyWithScript(page, kPageReader, home, read, why)) return std::nullopt;
  std::string dom;
  const std::string open = "<pre id=\"tavix-read\">";
  std::size_t from = 0, to = 0;
  if (!DumpDom(read, home, open, dom, from, to, why)) return std::nullopt;
  std::stringstream lines(dom.substr(from + open.size(), to - from - open.size()));
  SeenRows rows;
  layout.clear();
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("bad ", 0) == 0) {
      layout += line + "\n";
      continue;
    }
    rows.emplace_back();
    std::stringstream cells(line);
    for (std::string cell; cells >> cell;) {
      std::stringstream parts(cell);
      std::string glyph, fg, bg, hidden;
      std::getline(parts, glyph, '.');
      std::getline(parts, fg, '.');
      std::getline(parts, bg, '.');
      std::getline(parts, hidden, '.');
      // Half a blink on, a glyph is as it was or, blinking, transparent; anything else is wrong.
      const bool blinks = hidden != fg;
      rows.back().push_back({static_cast<char32_t>(std::stoul(glyph, nullptr, 16)),
                             blinks && hidden != "t" ? 0xBAD0BAD0u : HexOrTransparent(fg), HexOrTransparent(bg),
                             blinks});
    }
  }
  return rows;
}

}  // namespace tavix::testing
