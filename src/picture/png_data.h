#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tavix {

// The image data of a PNG: its rows, each after its filter byte, compressed as one zlib stream
// that leaves in pieces for IDAT chunks. Rows of up to kWhole bytes in all are compressed whole
// by libdeflate, smaller and faster than zlib; more, in constant memory, in segments by zlib,
// `threads` segments at a time, each primed with the 32 KiB before it and flushed to a byte so
// that the segments join into one stream that compresses as a serial one does.
class PngData {
 public:
  static constexpr std::uint64_t kWhole = std::uint64_t{64} << 20;
  // Where the stream goes, a piece at a time; false when it could not go, which ends it.
  using Sink = std::function<bool(std::string_view)>;

  PngData(std::uint64_t total, unsigned threads, Sink sink);
  ~PngData();
  PngData(const PngData&) = delete;
  PngData& operator=(const PngData&) = delete;

  // Room for the next row of `size` bytes, which Commit then takes.
  unsigned char* Next(std::size_t size);
  bool Commit();
  // The end of the stream; false once it has failed.
  bool Finish();

 private:
  struct Segment;
  bool Submit(bool last);
  bool Emit(Segment& segment);

  std::uint64_t total_;
  unsigned threads_;
  Sink sink_;
  std::vector<unsigned char> rows_;  // the rows not yet handed on
  std::size_t used_ = 0;
  std::size_t pending_ = 0;  // the size of the row Next made room for
  bool failed_ = false;
  // The streaming form's: the segments under way, oldest first, the end of the last segment
  // handed on, and the checksum of all handed on.
  std::vector<std::unique_ptr<Segment>> running_;
  std::vector<unsigned char> tail_;
  std::uint32_t adler_ = 1;
  bool headed_ = false;
};

}  // namespace tavix
