#include "picture/png_data.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace tavix {
namespace {

// Rows of a picture of a few colours: runs, and now and then a stretch of noise.
std::string Rows(std::size_t size, std::size_t rowBytes) {
  std::mt19937 random(5);
  std::string rows(size, '\0');
  for (std::size_t at = 0; at < size; at += rowBytes) {
    const auto colour = static_cast<char>(random() % 16 * 0x11);
    for (std::size_t i = at + 1; i < std::min(size, at + rowBytes); ++i)
      rows[i] = random() % 64 == 0 ? static_cast<char>(random()) : colour;
  }
  return rows;
}

// The zlib stream inflated whole, or why it could not be.
std::string Inflated(const std::string& stream, std::string& error) {
  z_stream z{};
  inflateInit(&z);
  std::string out;
  char block[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(block, sizeof block - z.avail_out);
  }
  if (result != Z_STREAM_END) error = z.msg != nullptr ? z.msg : "inflate " + std::to_string(result);
  if (z.avail_in != 0) error = "bytes after the stream";
  inflateEnd(&z);
  return out;
}

struct Written {
  std::string stream;
  std::size_t largest = 0;  // the largest piece
};

Written Write(const std::string& rows, std::size_t rowBytes, unsigned threads) {
  Written w;
  PngData data(rows.size(), threads, [&](std::string_view piece) {
    w.stream += piece;
    w.largest = std::max(w.largest, piece.size());
    return true;
  });
  for (std::size_t at = 0; at < rows.size(); at += rowBytes) {
    const std::size_t n = std::min(rowBytes, rows.size() - at);
    std::memcpy(data.Next(n), rows.data() + at, n);
    EXPECT_TRUE(data.Commit());
  }
  EXPECT_TRUE(data.Finish());
  return w;
}

// Whole or in segments, on one thread or several, the rows come back as they went in, from
// one zlib stream in pieces an IDAT chunk takes; the segments' threads change no byte of it.
TEST(PngData, IsOneZlibStreamOfTheRowsInEveryForm) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{321}, std::size_t{3} << 20,
                                 std::size_t{PngData::kWhole} + 1, std::size_t{70} << 20}) {
    SCOPED_TRACE(size);
    const std::string rows = Rows(size, 321);
    const Written one = Write(rows, 321, 1);
    std::string error;
    EXPECT_EQ(Inflated(one.stream, error), rows);
    EXPECT_EQ(error, "");
    EXPECT_LE(one.largest, std::size_t{1} << 20);
    EXPECT_LT(one.stream.size(), rows.size() / 2 + 64);
    if (size > PngData::kWhole) {
      EXPECT_EQ(Write(rows, 321, 3).stream, one.stream);
    }
  }
}

// A sink that fails ends the stream: nothing more is written, and it ends failed.
TEST(PngData, StopsOnceItsSinkFails) {
  for (const std::size_t size : {std::size_t{4} << 20, std::size_t{PngData::kWhole} + 1}) {
    const std::string rows = Rows(size, 4096);
    int pieces = 0, after = 0;
    PngData data(rows.size(), 2, [&](std::string_view) {
      after += pieces > 0 ? 1 : 0;
      return ++pieces, false;
    });
    bool ok = true;
    for (std::size_t at = 0; at + 4096 <= rows.size() && ok; at += 4096) {
      std::memcpy(data.Next(4096), rows.data() + at, 4096);
      ok = data.Commit();
    }
    EXPECT_FALSE(data.Finish()) << size;
    EXPECT_EQ(pieces, 1) << size;
    EXPECT_EQ(after, 0) << size;
  }
}

}  // namespace
}  // namespace tavix
