#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/picture_reading.h"
#include "support/temp_dir.h"

namespace tavix::testing {

// A URL path's bytes: each %XX as its byte.
inline std::string UrlDecoded(const std::string& url) {
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
}

// The href and src values of an HTML page, as written (the pages quote them all with ").
inline std::vector<std::string> LinksOf(const std::string& html) {
  std::vector<std::string> links;
  for (const std::string attribute : {" href=\"", " src=\""}) {
    for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
      const std::size_t from = at + attribute.size();
      links.push_back(html.substr(from, html.find('"', from) - from));
    }
  }
  return links;
}

// What is wrong with the static site in `site`: a link of any of its pages that is not
// relative, or that leads to no file inside the site, and a PNG that libpng cannot decode.
// Empty when nothing; `pages` and `pictures` count what was checked.
inline std::string SiteProblems(const std::filesystem::path& site, std::size_t& pages, std::size_t& pictures) {
  std::string problems;
  int shown = 0;
  const auto problem = [&](const std::string& what) {
    if (++shown <= 20) problems += what + "\n";
  };
  pages = pictures = 0;
  const std::filesystem::path root = std::filesystem::weakly_canonical(site);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(site)) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path path = entry.path();
    if (path.extension() == ".html") {
      ++pages;
      for (const std::string& link : LinksOf(ReadFile(path))) {
        if (link.empty() || link[0] == '/' || link.find(':') != std::string::npos || link.find('#') == 0) {
          problem(path.string() + ": a link that is not a relative path: " + link);
          continue;
        }
        const std::filesystem::path target = std::filesystem::weakly_canonical(path.parent_path() / UrlDecoded(link));
        const std::string relative = target.lexically_relative(root).string();
        if (relative.empty() || relative.rfind("..", 0) == 0)
          problem(path.string() + ": a link out of the site: " + link);
        else if (!std::filesystem::is_regular_file(target))
          problem(path.string() + ": a link to nothing: " + link);
      }
    } else if (path.extension() == ".png") {
      ++pictures;
      PngSize size;
      std::string error;
      if (!ReadPngRows(
              path, size, [](std::uint32_t, const std::uint8_t*) {}, error))
        problem(path.string() + ": " + error);
    }
  }
  if (shown > 20) problems += "and " + std::to_string(shown - 20) + " more\n";
  return problems;
}

// Reports, once the page has loaded, each image that did not decode to its width and height,
// and how many did.
inline constexpr std::string_view kImageReader = R"JS(
<script>
addEventListener('load', () => {
  const lines = [];
  let good = 0;
  for (const img of document.images) {
    const w = img.getAttribute('width'), h = img.getAttribute('height');
    if (img.complete && img.naturalWidth > 0 && (w === null || +w === img.naturalWidth) &&
        (h === null || +h === img.naturalHeight))
      ++good;
    else
      lines.push('bad ' + img.getAttribute('src') + ' ' + img.naturalWidth + 'x' + img.naturalHeight);
  }
  lines.push('decoded ' + good);
  const out = document.createElement('pre');
  out.id = 'tavix-images';
  out.textContent = lines.join('\n');
  document.body.appendChild(out);
});
</script>
)JS";

// Loads `page` in headless Chromium from the file system, its images with it: each that did
// not decode ("bad SRC WxH") and then "decoded N". None, and `why` says it, when no browser
// could read it. A copy of the page with the check in it stands beside it meanwhile, so that
// its links lead where the page's own do.
inline std::optional<std::string> ImagesInBrowser(const std::filesystem::path& page,
                                                  const std::filesystem::path& workDir, std::string& why) {
  const std::filesystem::path home = workDir / "browser";
  const std::filesystem::path copy = page.parent_path() / ("check-" + page.filename().string());
  if (!CopyWithScript(page, kImageReader, home, copy, why)) return std::nullopt;
  std::string dom;
  const std::string open = "<pre id=\"tavix-images\">";
  std::size_t from = 0, to = 0;
  const bool read = DumpDom(copy, home, open, dom, from, to, why);
  std::filesystem::remove(copy);
  if (!read) return std::nullopt;
  return dom.substr(from + open.size(), to - from - open.size());
}

}  // namespace tavix::testing
