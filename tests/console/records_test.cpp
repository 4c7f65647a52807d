/*
 * Checks reading, writing and sorting of fixed-length records in a byte block, and sorting an
 * index over 16-bit numbers. Neither sort keeps equal keys in their first order, so being sorted
 * is not enough: the exact order is compared with two model sorts written here. The models split
 * ranges around a middle value and keep the waiting ranges on a stack, and the random tests feed
 * the same input to model and tested code.
 */
#include "console/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tavix {
namespace {

// The records are joined without separators, so they must share one length for numbering to work.
std::vector<std::uint8_t> Block(const std::vector<std::string>& records) {
  std::vector<std::uint8_t> block;
  for (const std::string& r : records) block.insert(block.end(), r.begin(), r.end());
  return block;
}

std::vector<std::string> Records(const std::vector<std::uint8_t>& block, std::size_t length) {
  std::vector<std::string> out;
  // The block size must be a multiple of a non-zero length, or the last slice would run past the
  // end.
  for (std::size_t at = 0; at < block.size(); at += length)
    out.emplace_back(block.begin() + static_cast<long>(at), block.begin() + static_cast<long>(at + length));
  return out;
}

using Pending = std::vector<std::pair<int, int>>;

// The smaller range goes on top; on a tie, the left one.
void PushBoth(Pending& pending, std::pair<int, int> left, int leftSize, std::pair<int, int> right, int rightSize) {
  // The range just split is removed first, since the two new ones replace it. Working on the
  // smaller one first keeps the stack short, because its size is at most about half.
  pending.pop_back();
  if (leftSize > rightSize) std::swap(left, right);
  pending.push_back(right);
  pending.push_back(left);
}

// The sorting scheme once more, on record numbers instead of byte offsets, to compare against.
int KeyOrder(const std::string& a, const std::string& b, int first, int last) {
  // The key bounds count from 1 and include both ends, so 2 to 2 compares just the byte at index
  // 1.
  for (int k = first - 1; k < last; ++k) {
    // Bytes compare as signed: 0x82 is -126 and so comes before 'A', which is 65.
    const auto x = static_cast<signed char>(a[static_cast<std::size_t>(k)]);
    const auto y = static_cast<signed char>(b[static_cast<std::size_t>(k)]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

void ModelSortRecords(std::vector<std::string>& v, int first, int last) {
  Pending pending{{0, static_cast<int>(v.size())}};  // first record, count
  while (!pending.empty()) {
    // The range is copied out, so it stays valid after PushBoth removes the entry.
    auto [start, n] = pending.back();
    if (n < 2) {
      pending.pop_back();
      continue;
    }
    // For a range of 4 this picks the third record, whereas the index sort below picks the second
    // of 4. The choice affects how equal keys end up.
    int lo = start, hi = start + n - 1, mid = start + n / 2;
    auto gt = [&](int a, int b) { return KeyOrder(v[a], v[b], first, last) > 0; };
    // These three steps order the first, middle and last records, so the pivot is their median and
    // neither scan can run off the range at the start.
    if (gt(mid, hi)) std::swap(v[mid], v[hi]);
    if (gt(lo, hi)) std::swap(v[lo], v[hi]);
    if (gt(lo, mid)) std::swap(v[lo], v[mid]);
    // The pivot is a copy because a later swap may move the record at mid.
    const std::string pivot = v[mid];
    int i = lo, j = hi;
    for (;;) {
      while (KeyOrder(v[i], pivot, first, last) < 0) ++i;
      while (KeyOrder(v[j], pivot, first, last) > 0) --j;
      if (i > j) break;
      if (i < j) std::swap(v[i], v[j]);
      ++i, --j;
      // The loop also stops when i and j meet. That record then belongs to both ranges below:
      // meeting at 2 within 0 to 4 gives two ranges of 3.
      if (!(i < j)) break;
    }
    const int left = std::max(j - start + 1, 0), right = std::max(hi - i + 1, 0);
    PushBoth(pending, {start, left}, left, {i, right}, right);
  }
}

void ModelSortIndex(const std::vector<std::int16_t>& ints, std::vector<std::int16_t>& idx) {
  // Two steps, both counted from 1: position p leads to an index entry, and that entry to a
  // number. With the index 2, 3, 1 position 1 reads the second number.
  auto val = [&](int p) { return ints[static_cast<std::size_t>(idx[static_cast<std::size_t>(p - 1)] - 1)]; };
  auto swp = [&](int p, int q) {
    std::swap(idx[static_cast<std::size_t>(p - 1)], idx[static_cast<std::size_t>(q - 1)]);
  };
  Pending pending{{1, static_cast<int>(idx.size())}};
  while (!pending.empty()) {
    auto [lo, hi] = pending.back();
    if (hi <= lo) {
      pending.pop_back();
      continue;
    }
    // Ranges here are first and last position, both included, not a start and a count as in the
    // record sort.
    int mid = (lo + hi) / 2;
    if (val(mid) > val(hi)) swp(mid, hi);
    if (val(lo) > val(hi)) swp(lo, hi);
    if (val(lo) > val(mid)) swp(lo, mid);
    const int pivot = val(mid);
    int i = lo, j = hi;
    while (true) {
      while (val(i) < pivot) ++i;
      while (val(j) > pivot) --j;
      if (j < i) break;
      swp(i, j);
      ++i, --j;
      // Unlike the record sort, this goes round again when i and j meet, so the two ranges do not
      // overlap.
      if (j < i) break;
    }
    // The sizes are one less than the true counts, so an empty range and a single entry both give
    // 0 and tie.
    PushBoth(pending, {lo, j}, std::max(j - lo, 0), {i, hi}, std::max(hi - i, 0));
  }
}

TEST(RecordsTest, GetAndPutAddressRecordsByIndex) {
  std::vector<std::uint8_t> block = Block({"AAAA", "BBBB", "CCCC"});
  std::string rec(4, '?');
  GetRecord(block, 1, rec);
  EXPECT_EQ(rec, "AAAA");
  GetRecord(block, 3, rec);
  EXPECT_EQ(rec, "CCCC");
  PutRecord(block, 2, "xyzw");
  EXPECT_EQ(Records(block, 4), (std::vector<std::string>{"AAAA", "xyzw", "CCCC"}));
  std::string two(2, '?');  // the text's length is the record length
  // Record 2 of length 2 covers offsets 2 and 3, still inside AAAA.
  GetRecord(block, 2, two);
  EXPECT_EQ(two, "AA");
}

TEST(RecordsTest, SortRecordsOrdersNamesWithHighBytesFirst) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"B.TXT       ", "A.TXT       ", "C.TXT       "}, {"A.TXT       ", "B.TXT       ", "C.TXT       "}},
      {{"AB", "A\x82", "A~"}, {"A\x82", "AB", "A~"}},
      {{"ZZ"}, {"ZZ"}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> block = Block(c.in);
    SortRecords(block, static_cast<int>(c.in[0].size()), 1, static_cast<int>(c.in[0].size()),
                static_cast<int>(c.in.size()));
    EXPECT_EQ(Records(block, c.in[0].size()), c.out);
  }
  std::vector<std::uint8_t> block = Block({"QQ", "PP"});
  SortRecords(block, 2, 1, 2, 0);  // nothing to sort: the block is untouched
  EXPECT_EQ(Records(block, 2), (std::vector<std::string>{"QQ", "PP"}));
}

TEST(RecordsTest, SortRecordsComparesOnlyTheKeyBytesAndMovesWholeRecords) {
  std::vector<std::uint8_t> block = Block({"z3a", "y1b", "x2c"});
  // The arguments after the block are the record length, the first and last key byte and the
  // number of records. With just the middle digit as key, z3a goes last although its first letter
  // would also put it there, and y1b comes before x2c.
  SortRecords(block, 3, 2, 2, 3);
  EXPECT_EQ(Records(block, 3), (std::vector<std::string>{"y1b", "x2c", "z3a"}));
}

TEST(RecordsTest, SortIndexByIntPermutesOnlyTheIndex) {
  const std::vector<std::int16_t> ints{30, -5, 7};
  std::vector<std::int16_t> idx{1, 2, 3};
  SortIndexByInt(ints, idx, 3);
  // The entries now lead to -5, 7 and 30, in rising order.
  EXPECT_EQ(idx, (std::vector<std::int16_t>{2, 3, 1}));
  EXPECT_EQ(ints, (std::vector<std::int16_t>{30, -5, 7}));
  std::vector<std::int16_t> one{1}, none{2, 1};
  SortIndexByInt(ints, one, 1);
  // The count decides what is sorted, not the size of the index, so 0 leaves 2, 1 as it is.
  SortIndexByInt(ints, none, 0);
  EXPECT_EQ(one, (std::vector<std::int16_t>{1}));
  EXPECT_EQ(none, (std::vector<std::int16_t>{2, 1}));
}

// Few distinct keys and a tag after the key, so the order of equal keys is compared too.
TEST(RecordsTest, SortRecordsMatchesTheSchemeOnRandomInput) {
  // The fixed seed gives the same number sequence on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(rng() % 60);
    std::vector<std::string> recs;
    for (int k = 0; k < n; ++k) {
      std::string r(4, ' ');
      r[0] = static_cast<char>("AB\xE1"[rng() % 3]);
      r[1] = static_cast<char>("a\x90"[rng() % 2]);
      // These two bytes hold the record's first position as digits. They lie outside key bytes 1
      // to 2, so the sort ignores them, yet they reveal the order of equal keys.
      r[2] = static_cast<char>('0' + k / 10);
      r[3] = static_cast<char>('0' + k % 10);
      recs.push_back(r);
    }
    std::vector<std::uint8_t> block = Block(recs);
    SortRecords(block, 4, 1, 2, n);
    std::vector<std::string> want = recs;
    ModelSortRecords(want, 1, 2);
    const std::vector<std::string> got = Records(block, 4);
    ASSERT_EQ(got, want) << "round " << round;
    // This checks the order itself, since agreeing with the model would not reveal a mistake that
    // both share.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                               [](const std::string& a, const std::string& b) { return KeyOrder(a, b, 1, 2) < 0; }));
  }
}

TEST(RecordsTest, SortIndexByIntMatchesTheSchemeOnRandomInput) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(rng() % 70);
    std::vector<std::int16_t> ints, idx;
    for (int k = 0; k < n; ++k) {
      ints.push_back(static_cast<std::int16_t>(static_cast<int>(rng() % 5) - 2));
      idx.push_back(static_cast<std::int16_t>(k + 1));
    }
    std::shuffle(idx.begin(), idx.end(), rng);
    // The model starts from a copy taken after the shuffle, because the order of equal numbers
    // depends on the starting order.
    std::vector<std::int16_t> want = idx;
    ModelSortIndex(ints, want);
    SortIndexByInt(ints, idx, n);
    ASSERT_EQ(idx, want) << "round " << round;
    EXPECT_TRUE(std::is_sorted(idx.begin(), idx.end(), [&](std::int16_t a, std::int16_t b) {
      return ints[static_cast<std::size_t>(a - 1)] < ints[static_cast<std::size_t>(b - 1)];
    }));
  }
}

TEST(RecordsTest, LargeSortsStayWithinTheRangeStack) {
  // Numbers and index entries reach 20000 at most, which fits in 16 signed bits.
  const int n = 20000;
  std::vector<std::int16_t> ints, idx;
  // Odd k gives k and even k gives n - k, which interleaves a rising and a falling run.
  for (int k = 0; k < n; ++k)
    ints.push_back(static_cast<std::int16_t>(k % 2 ? k : n - k)), idx.push_back(static_cast<std::int16_t>(k + 1));
  SortIndexByInt(ints, idx, n);
  EXPECT_TRUE(std::is_sorted(idx.begin(), idx.end(), [&](std::int16_t a, std::int16_t b) {
    return ints[static_cast<std::size_t>(a - 1)] < ints[static_cast<std::size_t>(b - 1)];
  }));
}

}  // namespace
}  // namespace tavix
