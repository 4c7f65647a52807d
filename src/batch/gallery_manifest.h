#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/gallery_pages.h"

namespace tavix::batch {

// The SHA-256 of a file's bytes, fed in pieces.
class ContentHash {
 public:
  ContentHash();
  ~ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;
  void Feed(std::string_view bytes);
  // In lower-case hex; the hash starts anew after it.
  std::string Hex();

 private:
  struct State;
  State* state_;
};

// What a gallery's folder keeps of the run that made it, in its file kGalleryManifest: what
// its pictures were made with, how many index pages it wrote, and for each file its key, the
// hash of its bytes, what its index card shows and where it was read from.
inline constexpr std::string_view kGalleryManifest = ".tavix-gallery";
struct GalleryManifest {
  struct File {
    GalleryEntry entry;
    std::string hash;
    std::string path;  // absolute
  };
  std::string settings;
  std::size_t indexPages = 0;
  std::vector<File> files;
};

// Whether `key` can name a file's folder of a gallery: not empty, no "/" or NUL in it, and not
// beginning with "." (so neither "." nor "..").
bool IsGalleryKey(std::string_view key);

// The manifest as its file holds it: lines of tab-separated fields, each with "%", tabs,
// line breaks and other control characters as %XX.
std::string FormatManifest(const GalleryManifest& manifest);
// None for bytes that are no manifest; a file whose key is no IsGalleryKey, or whose numbers
// are out of bounds, is left out.
std::optional<GalleryManifest> ParseManifest(std::string_view text);

}  // namespace tavix::batch
