// Output cost of the presenter: bytes for a scroll and for an unchanged page, and the time
// a present takes. Idle CPU is measured on the real program by bench/idle_bench.py.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "machine/machine.h"
#include "terminal/presenter.h"

namespace {

using namespace tavix;

// Every present gets this same cursor, so cursor changes add no bytes to the counts.
constexpr Cursor kHidden{1, 1, 0x20, 0};

// The seed makes each row's text different, so a row that moves cannot pass for its neighbour. The
// text goes into the cells as it is: the "@X1F" in it stays four characters and sets no colour.
void TextRow(VideoPage& page, int row, int seed) {
  static constexpr std::uint8_t kAttrs[] = {0x07, 0x0E, 0x1F, 0x0A};
  const std::string text = "Line " + std::to_string(seed) +
                           ": the quick brown fox jumps over the lazy dog, "
                           "PCBoard @X1F colours and \xb0\xb1\xb2 shades ";
  for (int col = 1; col <= kScreenCols; ++col) {
    page.Char(row, col) = static_cast<std::uint8_t>(text[static_cast<std::size_t>(col - 1) % text.size()]);
    // Columns count from 1, so the first run is one short: 1-19 get 0x07, 20-39 get 0x0E, 40-59
    // get 0x1F and 60-79 get 0x0A.
    page.Attr(row, col) = kAttrs[(col / 20) % 4];  // a few colour changes along the row
  }
}

// The row that scrolls in: other words than any row on the page.
void NewRow(VideoPage& page) {
  const std::string text = "  -> Sysop: new files were uploaded to the conference today, see list  ";
  for (int col = 1; col <= kScreenCols; ++col) {
    page.Char(24, col) = static_cast<std::uint8_t>(text[static_cast<std::size_t>(col - 1) % text.size()]);
    // Three runs of colour: columns 1-9, 10-39, and 40 to the end.
    page.Attr(24, col) = col < 10 ? 0x0C : col < 40 ? 0x07 : 0x1E;
  }
}

VideoPage TextPage() {
  VideoPage page;
  for (int row = 1; row <= kScreenRows; ++row) TextRow(page, row, row);
  return page;
}

VideoPage Scrolled(const VideoPage& page) {
  // The full copy keeps row 1 and whatever lies below row 24 as they were; only rows 2-24 change.
  VideoPage next = page;
  for (int row = 2; row < 24; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      // Read from the old page, not from the copy being changed. Row 24 moves to 23, and NewRow
      // then fills 24.
      next.Char(row, col) = page.Char(row + 1, col);
      next.Attr(row, col) = page.Attr(row + 1, col);
    }
  NewRow(next);
  return next;
}

// The first one-line scroll of rows 2-24 (which sets the scroll region) and the next (which
// finds it set), on a terminal of the page's size or, with the page in its middle, a larger one.
std::pair<std::size_t, std::size_t> ScrollBytes(TerminalTraits traits = {}) {
  Presenter p(traits);
  const VideoPage page = TextPage(), once = Scrolled(page), twice = Scrolled(once);
  p.Present(page, {}, kHidden);
  const ScrollHint hint{2, 24, 1};
  const std::size_t first = p.Present(once, {&hint, 1}, kHidden).size();
  return {first, p.Present(twice, {&hint, 1}, kHidden).size()};
}

std::size_t NewRowBytes(TerminalTraits traits = {}) {
  Presenter p(traits);
  VideoPage page = TextPage();
  for (int col = 1; col <= kScreenCols; ++col) page.Char(24, col) = ' ', page.Attr(24, col) = 0x07;
  p.Present(page, {}, kHidden);
  NewRow(page);
  return p.Present(page, {}, kHidden).size();
}

std::size_t UnchangedBytes() {
  Presenter p;
  const VideoPage page = TextPage();
  p.Present(page, {}, kHidden);
  return p.Present(page, {}, kHidden).size();
}

void BM_PresentScroll(benchmark::State& state) {
  const VideoPage page = TextPage(), next = Scrolled(page);
  const ScrollHint hint{2, 24, 1};
  Presenter p;
  p.Present(page, {}, kHidden);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += p.Present(next, {&hint, 1}, kHidden).size();
    // Goes back to the first page without a hint, so that every iteration starts from the same
    // screen. These bytes count too.
    bytes += p.Present(page, {}, kHidden).size();
  }
  // Each iteration presents twice, hence the half; kAvgIterations then divides by the iterations.
  // If the scroll took 300 bytes and the way back 500, the counter would show 400.
  state.counters["bytes/present"] =
      benchmark::Counter(static_cast<double>(bytes) / 2, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentScroll);

void BM_PresentUnchanged(benchmark::State& state) {
  const VideoPage page = TextPage();
  Presenter p;
  // The full first page is drawn outside the loop, leaving only presents with no change to be
  // timed.
  p.Present(page, {}, kHidden);
  for (auto _ : state) benchmark::DoNotOptimize(p.Present(page, {}, kHidden));
}
BENCHMARK(BM_PresentUnchanged);

}  // namespace

int main(int argc, char** argv) {
  const auto [first, next] = ScrollBytes();
  const std::size_t row = NewRowBytes();
  std::printf(
      "one-line scroll of rows 2-24: %zu bytes, then %zu; the new row alone: %zu bytes; "
      "overhead %zu then %zu bytes\n",
      first, next, row, first - std::min(first, row), next - std::min(next, row));
  const TerminalTraits large{.rows = 43, .cols = 132};
  const auto [firstLarge, nextLarge] = ScrollBytes(large);
  const std::size_t rowLarge = NewRowBytes(large);
  std::printf(
      "the same with the page in the middle of 132x43: %zu bytes, then %zu (%.2f times 80x25's); the new row "
      "alone: %zu bytes (%.2f times)\n",
      firstLarge, nextLarge, static_cast<double>(nextLarge) / static_cast<double>(next), rowLarge,
      static_cast<double>(rowLarge) / static_cast<double>(row));
  std::printf("unchanged page: %zu bytes (must be 0)\n", UnchangedBytes());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
