#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavix {

// The pages of a gallery: a static site of pictured files, no script, every link relative, so
// that it works from the file system and from any web server. Each file has a folder of its
// own under files/, named by its key (a name unique in the gallery, safe in a URL):
//   files/KEY/page.html       its HTML page, with links to its PNG and its original
//   files/KEY/picture.png     its PNG, or picture-1.png, picture-2.png ... for a tall one
//   files/KEY/thumbnail.png   its thumbnail
//   files/KEY/original/KEY    a copy of the file itself
// and index.html, index-2.html ... list them, kGalleryPageSize to a page.
inline constexpr std::size_t kGalleryPageSize = 200;

// What the index shows of a file, and what its folder holds.
struct GalleryEntry {
  std::string key;
  std::string name;                  // the file's name as given (bytes; shown printable)
  std::string dialect;               // as --info names it
  std::string title, author, group;  // its SAUCE record's, in UTF-8
  std::uint32_t thumbnailWidth = 0, thumbnailHeight = 0;
  std::uint64_t pictures = 1;  // the pages of its PNG
};

// The paths, from the gallery's folder, of a file's page, its PNG (or page `page` of it, from
// 1, when it has several), its thumbnail and its original.
std::string GalleryFolder(std::string_view key);
std::string GalleryPagePath(std::string_view key);
std::string GalleryPicturePath(std::string_view key, std::uint64_t page, std::uint64_t pages);
std::string GalleryThumbnailPath(std::string_view key);
std::string GalleryOriginalPath(std::string_view key);
// index.html for page 1, index-N.html for page N.
std::string GalleryIndexName(std::size_t page);
// How many index pages `entries` files take: at least one, which says there are none.
std::size_t GalleryIndexPages(std::size_t entries);

// A path as a relative URL: every byte but the unreserved ones and "/" percent-encoded.
std::string UrlEscaped(std::string_view path);

// Index page `page` (from 1) of the gallery of `entries` (sorted as they are to show).
std::string GalleryIndexPage(std::span<const GalleryEntry> entries, std::size_t page);
// What a file's page shows above its picture: the way back to the index, its name, and links
// to its PNG and its original.
std::string GalleryPageHeader(const GalleryEntry& entry);

}  // namespace tavix
