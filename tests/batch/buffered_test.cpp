#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "batch/batch_io.h"

namespace tavix::batch {
namespace {

struct Recorded : Output {
  std::vector<std::string> writes;
  int Write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return 0;
  }
  int Finish() override { return 0; }
};

// Bytes leave in whole pages, the same bytes in the same order, only the last write ending
// inside a page; whether they came in through Append or were written in place.
TEST(Buffered, WritesWholePagesUntilTheEnd) {
  std::mt19937 random(9);
  Recorded out;
  std::string expected;
  {
    Buffered buffered(out);
    for (int i = 0; i < 4000; ++i) {
      std::string piece(random() % (i % 100 == 0 ? 3 * kBlock : 700), ' ');
      for (char& c : piece) c = static_cast<char>('a' + random() % 26);
      expected += piece;
      if (i % 2 == 0) {
        buffered.Append(piece);
      } else {
        char* at = buffered.Reserve(piece.size());
        piece.copy(at, piece.size());
        buffered.Commit(at + piece.size());
      }
    }
    buffered.Flush();
  }
  ASSERT_GT(out.writes.size(), 3u);
  std::string written;
  for (std::size_t i = 0; i < out.writes.size(); ++i) {
    if (i + 1 < out.writes.size()) {
      EXPECT_EQ(out.writes[i].size() % Buffered::kPage, 0u) << "write " << i;
    }
    written += out.writes[i];
  }
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace tavix::batch
