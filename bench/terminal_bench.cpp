// Output cost of the presenter and idle CPU of the terminal backend.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include "dos/posix_dos.h"
#include "machine/machine.h"
#include "terminal/presenter.h"
#include "terminal/terminal_backend.h"

namespace {

using namespace tavix;

constexpr Cursor kHidden{1, 1, 0x20, 0};

void TextRow(VideoPage& page, int row, int seed) {
  static constexpr std::uint8_t kAttrs[] = {0x07, 0x0E, 0x1F, 0x0A};
  const std::string text = "Line " + std::to_string(seed) + ": the quick brown fox jumps over the lazy dog, "
                           "PCBoard @X1F colours and \xb0\xb1\xb2 shades ";
  for (int col = 1; col <= kScreenCols; ++col) {
    page.Char(row, col) = static_cast<std::uint8_t>(text[static_cast<std::size_t>(col - 1) % text.size()]);
    page.Attr(row, col) = kAttrs[(col / 20) % 4];  // a few colour changes along the row
  }
}

// The row that scrolls in: other words than any row on the page.
void NewRow(VideoPage& page) {
  const std::string text = "  -> Sysop: new files were uploaded to the conference today, see list  ";
  for (int col = 1; col <= kScreenCols; ++col) {
    page.Char(24, col) = static_cast<std::uint8_t>(text[static_cast<std::size_t>(col - 1) % text.size()]);
    page.Attr(24, col) = col < 10 ? 0x0C : col < 40 ? 0x07 : 0x1E;
  }
}

VideoPage TextPage() {
  VideoPage page;
  for (int row = 1; row <= kScreenRows; ++row) TextRow(page, row, row);
  return page;
}

VideoPage Scrolled(const VideoPage& page) {
  VideoPage next = page;
  for (int row = 2; row < 24; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      next.Char(row, col) = page.Char(row + 1, col);
      next.Attr(row, col) = page.Attr(row + 1, col);
    }
  NewRow(next);
  return next;
}

std::size_t ScrollBytes() {
  Presenter p;
  const VideoPage page = TextPage();
  p.Present(page, {}, kHidden);
  const ScrollHint hint{2, 24, 1};
  return p.Present(Scrolled(page), {&hint, 1}, kHidden).size();
}

std::size_t NewRowBytes() {
  Presenter p;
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

double IdleCpuPercent() {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string error;
  auto backend = TerminalBackend::Start({true, false, slave, slave}, error);
  if (!backend) return -1;
  PosixDos dos;
  Machine machine(*backend, dos);
  backend->Attach(machine);
  char drain[4096];
  auto cpu = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
  };
  machine.PollInput(true);
  while (read(master, drain, sizeof drain) > 0) {
  }
  const double cpuStart = cpu();
  const auto wallStart = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - wallStart < std::chrono::seconds(1)) machine.PollInput(true);
  const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wallStart).count();
  const double used = cpu() - cpuStart;
  backend->Finish();
  close(master);
  close(slave);
  return 100.0 * used / wall;
}

void BM_PresentScroll(benchmark::State& state) {
  const VideoPage page = TextPage(), next = Scrolled(page);
  const ScrollHint hint{2, 24, 1};
  Presenter p;
  p.Present(page, {}, kHidden);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += p.Present(next, {&hint, 1}, kHidden).size();
    bytes += p.Present(page, {}, kHidden).size();
  }
  state.counters["bytes/present"] = benchmark::Counter(static_cast<double>(bytes) / 2, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentScroll);

void BM_PresentUnchanged(benchmark::State& state) {
  const VideoPage page = TextPage();
  Presenter p;
  p.Present(page, {}, kHidden);
  for (auto _ : state) benchmark::DoNotOptimize(p.Present(page, {}, kHidden));
}
BENCHMARK(BM_PresentUnchanged);

}  // namespace

int main(int argc, char** argv) {
  const std::size_t scroll = ScrollBytes(), row = NewRowBytes();
  std::printf("one-line scroll of rows 2-24: %zu bytes; the new row alone: %zu bytes; ratio %.2f (target <= 2)\n",
              scroll, row, static_cast<double>(scroll) / static_cast<double>(row));
  std::printf("unchanged page: %zu bytes (must be 0)\n", UnchangedBytes());
  std::printf("idle PollInput loop for 1 s: %.2f%% CPU (target < 1%%)\n", IdleCpuPercent());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
