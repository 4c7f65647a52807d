#include "batch/gallery_manifest.h"

#include <nettle/sha2.h>

#include <charconv>

namespace tavix::batch {
namespace {

constexpr std::string_view kHeader = "tavix-gallery 1";
// Bounds on what a manifest may say, so that a damaged one costs nothing much.
constexpr std::uint64_t kMostPictures = 1'000'000, kMostPixels = 1u << 31;

std::string Field(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || b == '%') {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unfield(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::vector<std::string_view> Split(std::string_view line, char by) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t end = line.find(by, at);
    parts.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t most) {
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n > most) return std::nullopt;
  return n;
}

}  // namespace

struct ContentHash::State {
  sha256_ctx context;
};

ContentHash::ContentHash() : state_(new State) { sha256_init(&state_->context); }
ContentHash::~ContentHash() { delete state_; }

void ContentHash::Feed(std::string_view bytes) {
  sha256_update(&state_->context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string ContentHash::Hex() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&state_->context, sizeof digest, digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

bool IsGalleryKey(std::string_view key) {
  return !key.empty() && key[0] != '.' && key.find('/') == std::string_view::npos &&
         key.find('\0') == std::string_view::npos;
}

std::string FormatManifest(const GalleryManifest& m) {
  std::string text = std::string(kHeader) + "\n";
  text += "settings\t" + Field(m.settings) + "\n";
  text += "index\t" + std::to_string(m.indexPages) + "\n";
  for (const GalleryManifest::File& f : m.files) {
    const GalleryEntry& e = f.entry;
    text += "file\t" + Field(e.key) + "\t" + Field(f.hash) + "\t" + std::to_string(e.pictures) + "\t" +
            std::to_string(e.thumbnailWidth) + "\t" + std::to_string(e.thumbnailHeight) + "\t" + Field(f.path) + "\t" +
            Field(e.name) + "\t" + Field(e.dialect) + "\t" + Field(e.title) + "\t" + Field(e.author) + "\t" +
            Field(e.group) + "\n";
  }
  return text;
}

std::optional<GalleryManifest> ParseManifest(std::string_view text) {
  std::vector<std::string_view> lines = Split(text, '\n');
  if (lines.empty() || lines[0] != kHeader || !lines.back().empty()) return std::nullopt;
  GalleryManifest m;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::vector<std::string_view> f = Split(lines[i], '\t');
    if (f[0] == "settings" && f.size() == 2) {
      std::optional<std::string> settings = Unfield(f[1]);
      if (!settings) return std::nullopt;
      m.settings = *settings;
    } else if (f[0] == "index" && f.size() == 2) {
      const std::optional<std::uint64_t> pages = Number(f[1], kMostPictures);
      if (!pages) return std::nullopt;
      m.indexPages = static_cast<std::size_t>(*pages);
    } else if (f[0] == "file" && f.size() == 12) {
      GalleryManifest::File file;
      std::optional<std::string> texts[8];
      const std::size_t textAt[8] = {1, 2, 6, 7, 8, 9, 10, 11};
      bool ok = true;
      for (int t = 0; t < 8; ++t) ok = ok && (texts[t] = Unfield(f[textAt[t]])).has_value();
      const std::optional<std::uint64_t> pictures = Number(f[3], kMostPictures), width = Number(f[4], kMostPixels),
                                         height = Number(f[5], kMostPixels);
      if (!ok || !pictures || *pictures == 0 || !width || !height || !IsGalleryKey(*texts[0])) continue;
      file.entry = {*texts[0],
                    *texts[3],
                    *texts[4],
                    *texts[5],
                    *texts[6],
                    *texts[7],
                    static_cast<std::uint32_t>(*width),
                    static_cast<std::uint32_t>(*height),
                    *pictures};
      file.hash = *texts[1];
      file.path = *texts[2];
      m.files.push_back(std::move(file));
    } else {
      return std::nullopt;
    }
  }
  return m;
}

}  // namespace tavix::batch
