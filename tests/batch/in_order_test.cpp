#include "batch/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace tavix::batch {
namespace {

// Piece n reads "<n>," with as many dots as n % 7, made more slowly every fifth piece.
char* MakePiece(std::size_t piece, char* room) {
  if (piece % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const std::string text = std::to_string(piece) + std::string(piece % 7, '.') + ",";
  std::memcpy(room, text.data(), text.size());
  return room + text.size();
}

std::string Serial(std::size_t count) {
  std::string all;
  char room[32];
  for (std::size_t p = 0; p < count; ++p) all.append(room, MakePiece(p, room));
  return all;
}

TEST(InOrder, PiecesComeInOrderWithFewWaiting) {
  for (const unsigned threads : {1u, 2u, 5u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{150}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " pieces");
      std::atomic<std::size_t> made{0}, used{0}, mostWaiting{0};
      std::atomic<bool> workerInRange{true};
      std::string all;
      const bool ok = InOrder(
          count, 32, threads,
          [&](unsigned worker, std::size_t piece, char* room) {
            if (worker >= threads) workerInRange = false;
            char* end = MakePiece(piece, room);
            const std::size_t waiting = ++made - used;
            for (std::size_t most = mostWaiting; waiting > most && !mostWaiting.compare_exchange_weak(most, waiting);) {
            }
            return end;
          },
          [&](std::string_view piece) {
            all += piece;
            ++used;
            return true;
          });
      EXPECT_TRUE(ok);
      EXPECT_EQ(all, Serial(count));
      EXPECT_TRUE(workerInRange);
      EXPECT_LE(mostWaiting, 2u * threads);
    }
  }
}

TEST(InOrder, AUseThatFailsEndsTheWork) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::atomic<std::size_t> made{0};
    std::size_t used = 0;
    const bool ok = InOrder(
        1000, 32, threads,
        [&](unsigned, std::size_t piece, char* room) {
          ++made;
          return MakePiece(piece, room);
        },
        [&](std::string_view) { return ++used < 10; });
    EXPECT_FALSE(ok);
    EXPECT_EQ(used, 10u);
    EXPECT_LE(made, 10u + 2u * threads);
  }
}

}  // namespace
}  // namespace tavix::batch
