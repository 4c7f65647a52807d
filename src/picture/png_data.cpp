#include "picture/png_data.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace tavix {
namespace {

// Levels that pack a picture's rows tighter than zlib's default: libdeflate's 7 by a few per
// cent in about half zlib's time, zlib's 7 by less in a third more, which the threads pay for.
// zlib's blocks of 16 Ki symbols (memory level 8) suit the rows better than larger ones.
constexpr int kWholeLevel = 7, kSegmentLevel = 7;
constexpr std::size_t kSegment = std::size_t{8} << 20;
constexpr std::size_t kWindow = 32 * 1024;
constexpr std::size_t kMostChunk = std::size_t{1} << 20;  // the data of one IDAT
constexpr unsigned char kZlibHead[] = {0x78, 0xDA};       // deflate, 32 KiB window, packed hard

// One compressor for each thread, made the first time: it costs more to set up than a small
// picture takes to compress.
libdeflate_compressor* WholeCompressor() {
  struct Owned {
    libdeflate_compressor* c = libdeflate_alloc_compressor(kWholeLevel);
    ~Owned() { libdeflate_free_compressor(c); }
  };
  thread_local Owned owned;
  return owned.c;
}

void PutBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

// Rows compressed on their own, primed with the window before them: ending in a flush to a
// byte, or, the last, in the stream's final block.
struct PngData::Segment {
  std::vector<unsigned char> in, dictionary, out;
  bool last = false;
  bool ok = false;
  std::size_t size = 0;  // of the rows
  std::uint32_t adler = 0;
  std::thread thread;

  void Compress() {
    size = in.size();
    adler = static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), in.data(), static_cast<uInt>(in.size())));
    z_stream z{};
    if (deflateInit2(&z, kSegmentLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    if (!dictionary.empty()) deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    ok = z.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK);
    out.resize(z.total_out);
    deflateEnd(&z);
    in = {};
  }
};

PngData::PngData(std::uint64_t total, unsigned threads, Sink sink)
    : total_(total), threads_(std::max(1u, threads)), sink_(std::move(sink)) {
  rows_.resize(total_ <= kWhole ? static_cast<std::size_t>(total_) : kSegment + kWindow);
}

PngData::~PngData() {
  for (auto& segment : running_)
    if (segment->thread.joinable()) segment->thread.join();
}

unsigned char* PngData::Next(std::size_t size) {
  if (used_ + size > rows_.size()) rows_.resize(used_ + size);
  pending_ = size;
  return rows_.data() + used_;
}

bool PngData::Commit() {
  used_ += pending_;
  pending_ = 0;
  if (total_ > kWhole && used_ >= kSegment) return Submit(false);
  return !failed_;
}

bool PngData::Finish() {
  if (failed_) return false;
  if (total_ > kWhole) {
    if (!Submit(true)) return false;
    while (!running_.empty() && Emit(*running_.front())) running_.erase(running_.begin());
    return !failed_ && running_.empty();
  }
  libdeflate_compressor* compressor = WholeCompressor();
  if (compressor == nullptr) return failed_ = true, false;
  std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor, used_));
  const std::size_t size = libdeflate_zlib_compress(compressor, rows_.data(), used_, out.data(), out.size());
  rows_ = {};
  if (size == 0) return failed_ = true, false;
  for (std::size_t at = 0; at < size && !failed_; at += kMostChunk)
    failed_ = !sink_(std::string_view(reinterpret_cast<const char*>(out.data() + at), std::min(kMostChunk, size - at)));
  return !failed_;
}

bool PngData::Submit(bool last) {
  if (failed_) return false;
  auto segment = std::make_unique<Segment>();
  segment->last = last;
  segment->dictionary = tail_;
  // The window the next segment starts with.
  const std::size_t keep = std::min(kWindow, used_);
  if (keep < kWindow) {
    tail_.insert(tail_.end(), rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(used_));
    if (tail_.size() > kWindow) tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(kWindow));
  } else {
    tail_.assign(rows_.begin() + static_cast<std::ptrdiff_t>(used_ - keep),
                 rows_.begin() + static_cast<std::ptrdiff_t>(used_));
  }
  rows_.resize(used_);
  segment->in = std::move(rows_);
  rows_ = std::vector<unsigned char>(kSegment + kWindow);
  used_ = 0;
  Segment& s = *segment;
  running_.push_back(std::move(segment));
  if (threads_ > 1) {
    try {
      s.thread = std::thread([&s] { s.Compress(); });
    } catch (const std::system_error&) {
      s.Compress();  // no thread to be had: here, then
    }
  } else {
    s.Compress();
  }
  // What is done goes on in order; a thread is waited for only when all are busy.
  while (!running_.empty() && (!running_.front()->thread.joinable() || running_.size() >= threads_)) {
    if (!Emit(*running_.front())) return false;
    running_.erase(running_.begin());
  }
  return !failed_;
}

bool PngData::Emit(Segment& segment) {
  if (segment.thread.joinable()) segment.thread.join();
  if (failed_ || !segment.ok) return failed_ = true, false;
  std::vector<unsigned char>& out = segment.out;
  if (!headed_) out.insert(out.begin(), std::begin(kZlibHead), std::end(kZlibHead)), headed_ = true;
  // Each segment's checksum joined to those before it, for the stream's end.
  adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, segment.adler, static_cast<z_off_t>(segment.size)));
  if (segment.last) PutBigEndian(out, adler_);
  for (std::size_t at = 0; at < out.size() && !failed_; at += kMostChunk)
    failed_ =
        !sink_(std::string_view(reinterpret_cast<const char*>(out.data() + at), std::min(kMostChunk, out.size() - at)));
  out = {};
  return !failed_;
}

}  // namespace tavix
