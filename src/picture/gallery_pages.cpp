#include "picture/gallery_pages.h"

#include <algorithm>

#include "picture/html_page.h"
#include "text/utf8_text.h"

namespace tavix {
namespace {

std::string Shown(std::string_view text) { return HtmlEscaped(PrintableText(text)); }

// The page's own look: the VGA's colours, thumbnails in a grid, each cut to a few screens'
// height however tall its file is.
constexpr std::string_view kIndexStyle =
    "body{margin:0;padding:8px 16px;background:#000000;color:#AAAAAA;font:14px/1.4 sans-serif}\n"
    "a{color:#55FFFF}\n"
    "h1{font-size:20px;color:#FFFFFF;margin:8px 0}\n"
    "nav{margin:8px 0}\n"
    "ul{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:16px}\n"
    "li{width:232px;overflow-wrap:anywhere}\n"
    "li .t{display:block;max-height:480px;overflow:hidden;background:#000000}\n"
    "li img{display:block;max-width:100%;height:auto;image-rendering:auto}\n"
    "li .n{display:block;color:#FFFFFF}\n"
    "li .m{display:block;font-size:12px}\n";

std::string PageLinks(std::size_t page, std::size_t pages) {
  if (pages < 2) return "";
  std::string nav = "<nav>";
  if (page > 1) nav += "<a href=\"" + GalleryIndexName(page - 1) + "\" rel=\"prev\">previous</a> ";
  for (std::size_t p = 1; p <= pages; ++p) {
    if (p == page)
      nav += "<strong>" + std::to_string(p) + "</strong> ";
    else
      nav += "<a href=\"" + GalleryIndexName(p) + "\">" + std::to_string(p) + "</a> ";
  }
  if (page < pages) nav += "<a href=\"" + GalleryIndexName(page + 1) + "\" rel=\"next\">next</a>";
  return nav + "</nav>\n";
}

std::string Card(const GalleryEntry& e) {
  std::string card = "<li><a href=\"" + UrlEscaped(GalleryPagePath(e.key)) + "\"><span class=\"t\"><img src=\"" +
                     UrlEscaped(GalleryThumbnailPath(e.key)) + "\" width=\"" + std::to_string(e.thumbnailWidth) +
                     "\" height=\"" + std::to_string(e.thumbnailHeight) + "\" alt=\"\"></span><span class=\"n\">" +
                     Shown(e.name) + "</span></a>";
  std::string meta = Shown(e.dialect);
  if (!e.title.empty()) meta += " · " + Shown(e.title);
  std::string by = e.author;
  if (!e.group.empty()) by += (by.empty() ? "" : " / ") + e.group;
  if (!by.empty()) meta += " · by " + Shown(by);
  return card + "<span class=\"m\">" + meta + "</span></li>\n";
}

}  // namespace

std::string GalleryFolder(std::string_view key) { return "files/" + std::string(key); }
std::string GalleryPagePath(std::string_view key) { return GalleryFolder(key) + "/page.html"; }
std::string GalleryPicturePath(std::string_view key, std::uint64_t page, std::uint64_t pages) {
  return GalleryFolder(key) + (pages > 1 ? "/picture-" + std::to_string(page) + ".png" : "/picture.png");
}
std::string GalleryThumbnailPath(std::string_view key) { return GalleryFolder(key) + "/thumbnail.png"; }
std::string GalleryOriginalPath(std::string_view key) { return GalleryFolder(key) + "/original/" + std::string(key); }

std::string GalleryIndexName(std::size_t page) {
  return page <= 1 ? "index.html" : "index-" + std::to_string(page) + ".html";
}

std::size_t GalleryIndexPages(std::size_t entries) {
  return std::max<std::size_t>(1, (entries + kGalleryPageSize - 1) / kGalleryPageSize);
}

std::string UrlEscaped(std::string_view path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~' || b == '/') {
      out += c;
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

std::string GalleryIndexPage(std::span<const GalleryEntry> entries, std::size_t page) {
  const std::size_t pages = GalleryIndexPages(entries.size());
  const std::string title =
      pages > 1 ? "Gallery, page " + std::to_string(page) + " of " + std::to_string(pages) : std::string("Gallery");
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                     "</title>\n<meta name=\"viewport\" content=\"width=device-width\">\n<style>\n" +
                     std::string(kIndexStyle) + "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
  const std::string links = PageLinks(page, pages);
  html += links;
  const std::size_t first = (page - 1) * kGalleryPageSize;
  if (entries.empty()) html += "<p>No files.</p>\n";
  html += "<ul>\n";
  for (std::size_t i = first; i < entries.size() && i < first + kGalleryPageSize; ++i) html += Card(entries[i]);
  return html + "</ul>\n" + links + "</body>\n</html>\n";
}

std::string GalleryPageHeader(const GalleryEntry& e) {
  // From files/KEY/, the folder of the page.
  std::string header =
      "<nav style=\"font:14px/1.6 sans-serif;color:#AAAAAA;padding:4px 8px\">"
      "<a style=\"color:#55FFFF\" href=\"../../index.html\">Gallery</a> · <span style=\"color:#FFFFFF\">" +
      Shown(e.name) + "</span> · ";
  if (e.pictures > 1) {
    header += "PNG in " + std::to_string(e.pictures) + " pages:";
    for (std::uint64_t p = 1; p <= e.pictures; ++p)
      header +=
          " <a style=\"color:#55FFFF\" href=\"picture-" + std::to_string(p) + ".png\">" + std::to_string(p) + "</a>";
  } else {
    header += "<a style=\"color:#55FFFF\" href=\"picture.png\">PNG</a>";
  }
  return header + " · <a style=\"color:#55FFFF\" href=\"original/" + UrlEscaped(e.key) + "\">original</a></nav>\n";
}

}  // namespace tavix
