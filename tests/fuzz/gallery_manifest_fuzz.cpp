// Target for a gallery's manifest, read from a folder anyone may have written to: whatever
// it holds, no key that could lead out of the gallery comes out of it, and what is read is
// written back as the same manifest.
#include <cstdint>
#include <string>

#include "batch/gallery_manifest.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<tavix::batch::GalleryManifest> manifest = tavix::batch::ParseManifest(bytes);
  if (!manifest) return 0;
  for (const auto& file : manifest->files) {
    FUZZ_CHECK(tavix::batch::IsGalleryKey(file.entry.key));
    FUZZ_CHECK(file.entry.key.find('/') == std::string::npos && file.entry.key[0] != '.');
    FUZZ_CHECK(file.entry.pictures >= 1);
  }
  const std::string again = tavix::batch::FormatManifest(*manifest);
  const std::optional<tavix::batch::GalleryManifest> reread = tavix::batch::ParseManifest(again);
  FUZZ_CHECK(reread && tavix::batch::FormatManifest(*reread) == again);
  return 0;
}
