/*
 * Moves single records in and out of a byte block and sorts either the records themselves or a
 * list of element numbers. Both sorts are quicksorts without recursion: the top range of a
 * RangeStack has its first, middle and last entries put in order, is partitioned around the middle
 * value and gives way to its two parts, until the stack is empty. Entries with equal keys may
 * change places.
 */
#include "console/records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace tavix {
namespace {

// Taking the smaller range first bounds the depth by the bits of a 16-bit count.
constexpr std::size_t kStackEntries = 17;
// Both sorts cut their count to this before the first Push, which does not check for room.
constexpr int kMaxCount = 65535;

struct Range {
  long a;  // SortRecords: byte offset and record count; SortIndexByInt: first and last position
  long b;
};

class RangeStack {
 public:
  explicit RangeStack(Range r) { Push(r); }
  bool Empty() const { return size_ == 0; }
  Range& Top() { return entries_[size_ - 1]; }
  void Pop() { --size_; }
  void Push(Range r) { entries_[size_++] = r; }
  // The larger range stays below so the smaller one is sorted next; on a tie the left one is.
  void Split(Range left, long leftSize, Range right, long rightSize) {
    // The range just partitioned gives its slot to the larger part, so a split adds one entry, not
    // two.
    if (leftSize > rightSize) {
      Top() = left;
      Push(right);
    } else {
      Top() = right;
      Push(left);
    }
  }

 private:
  std::array<Range, kStackEntries> entries_{};
  std::size_t size_ = 0;
};

}  // namespace

void GetRecord(std::span<const std::uint8_t> block, int index, std::string& record) {
  if (index < 1) return;
  const std::size_t at = static_cast<std::size_t>(index - 1) * record.size();
  if (at >= block.size()) return;
  // A record that crosses the block's end moves in part: with length 10 and a block of 25 bytes,
  // record 3 starts at 20 and 5 bytes are copied.
  const std::size_t n = std::min(record.size(), block.size() - at);
  std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(at), n, record.begin());
}

void PutRecord(std::span<std::uint8_t> block, int index, std::string_view record) {
  if (index < 1) return;
  const std::size_t at = static_cast<std::size_t>(index - 1) * record.size();
  if (at >= block.size()) return;
  const std::size_t n = std::min(record.size(), block.size() - at);
  std::copy_n(record.begin(), n, block.begin() + static_cast<std::ptrdiff_t>(at));
}

void SortRecords(std::span<std::uint8_t> block, int recordLength, int first, int last, int count) {
  if (recordLength < 1 || count < 2) return;
  count = std::min({count, kMaxCount, static_cast<int>(block.size() / recordLength)});
  first = std::max(first, 1);
  last = std::min(last, recordLength);
  const long len = recordLength;
  auto key = [&](long offset) { return block.data() + offset + first - 1; };
  // Negative: a before b; the bytes count as signed, so 128-255 come first.
  auto compare = [&](const std::uint8_t* a, const std::uint8_t* b) {
    for (int k = 0; k <= last - first; ++k) {
      const int x = static_cast<std::int8_t>(a[k]), y = static_cast<std::int8_t>(b[k]);
      if (x != y) return x - y;
    }
    return 0;
  };
  auto swap = [&](long p, long q) { std::swap_ranges(block.data() + p, block.data() + p + len, block.data() + q); };
  const int keyLength = std::max(last - first + 1, 0);
  // Holds a copy of the pivot's key, because the swaps can move the middle record while others are
  // still compared with it.
  std::vector<std::uint8_t> pivotKey(static_cast<std::size_t>(keyLength));
  const std::uint8_t* pivot = pivotKey.data();

  RangeStack stack({0, count});
  while (!stack.Empty()) {
    const auto [start, n] = stack.Top();
    if (n <= 1) {
      stack.Pop();
      continue;
    }
    // Byte offsets: 5 records of 10 bytes from 0 give l = 0, m = 20, r = 40. The three compares
    // below leave the keys in the order l, m, r, so both scans meet a record that stops them
    // inside the range.
    const long l = start, r = start + (n - 1) * len, m = start + (n / 2) * len;
    if (compare(key(m), key(r)) > 0) swap(m, r);
    if (compare(key(l), key(r)) > 0) swap(l, r);
    if (compare(key(l), key(m)) > 0) swap(l, m);
    std::copy_n(key(m), keyLength, pivotKey.begin());
    long i = l, j = r;
    do {
      while (compare(key(i), pivot) < 0) i += len;
      while (compare(key(j), pivot) > 0) j -= len;
      if (i > j) break;
      // swap_ranges needs ranges that do not overlap, so a record is not swapped with itself.
      if (i < j) swap(i, j);
      i += len;
      j -= len;
    } while (i < j);
    // If i and j end on the same record, it is counted in both parts; whichever part is sorted
    // first, the order comes out right.
    const long leftCount = j < start ? 0 : (j - start) / len + 1;
    const long rightCount = i > r ? 0 : (r - i) / len + 1;
    stack.Split({start, leftCount}, leftCount, {i, rightCount}, rightCount);
  }
}

void SortIndexByInt(std::span<const std::int16_t> integers, std::span<std::int16_t> index, int count) {
  count = std::min({count, kMaxCount, static_cast<int>(index.size())});
  if (count < 2) return;
  auto at = [&](long p) -> std::int16_t& { return index[static_cast<std::size_t>(p - 1)]; };
  // An element number outside the array reads as 0 rather than beyond it.
  auto value = [&](long p) -> int {
    const int k = at(p);
    return k >= 1 && static_cast<std::size_t>(k) <= integers.size() ? integers[static_cast<std::size_t>(k - 1)] : 0;
  };

  RangeStack stack({1, count});
  while (!stack.Empty()) {
    const auto [first, last] = stack.Top();
    if (last <= first) {
      stack.Pop();
      continue;
    }
    const long mid = (first + last) / 2;
    // For integers 30, 10, 20 and index 1, 2, 3 these three steps already give index 2, 3, 1.
    if (value(mid) > value(last)) std::swap(at(mid), at(last));
    if (value(first) > value(last)) std::swap(at(first), at(last));
    if (value(first) > value(mid)) std::swap(at(first), at(mid));
    // The integers never move, so the pivot's value stays put wherever its number goes.
    const int pivot = value(mid);
    long i = first, j = last;
    do {
      while (value(i) < pivot) ++i;
      while (value(j) > pivot) --j;
      if (j < i) break;
      // When i equals j the swap changes nothing, and the steps after it make them cross, so the
      // two parts share no position.
      std::swap(at(i), at(j));
      ++i;
      --j;
    } while (j >= i);
    stack.Split({first, j}, std::max(j - first, 0L), {i, last}, std::max(last - i, 0L));
  }
}

}  // namespace tavix
