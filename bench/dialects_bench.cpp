// Decoding a large ANSI art file into a canvas, beside two peers on the same bytes in the same
// run: memcpy (the floor: touching every byte once) and iconv from CP437 to UTF-8 (what a
// plain cat of the file to a terminal costs). Detection of its dialect is timed too.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ansi_art.h"
#include "dialects/detect.h"
#include "dialects/registry.h"
#include "side_by_side.h"

namespace {

using namespace tavix;
using bench::Clock;
using bench::Median;
using bench::MemcpyOnce;
using bench::Seconds;

const std::string& Art() {
  static const std::string art = bench::AnsiArt(32u << 20);
  return art;
}

double DecodeOnce(const std::string& art) {
  const auto start = Clock::now();
  const std::unique_ptr<Decoder> decoder = MakeDecoder(Dialect::kAnsi, {});
  // In blocks, as a reader of a file hands them over.
  for (std::size_t at = 0; at < art.size(); at += 1 << 16) decoder->Feed(std::string_view(art).substr(at, 1 << 16));
  decoder->Finish();
  benchmark::DoNotOptimize(decoder->canvas().Rows());
  if (decoder->Refused()) std::abort();
  return Seconds(start);
}

double IconvOnce(const std::string& art, std::vector<char>& out) {
  const auto start = Clock::now();
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  char* in = const_cast<char*>(art.data());
  std::size_t inLeft = art.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) std::abort();
  iconv_close(cd);
  benchmark::DoNotOptimize(to);
  return Seconds(start);
}

double DetectOnce(const std::string& art) {
  const auto start = Clock::now();
  if (DetectDialect(art).dialect != Dialect::kAnsi) std::abort();
  return Seconds(start);
}

void BM_DecodeAnsi(benchmark::State& state) {
  const std::string& art = Art();
  for (auto _ : state) DecodeOnce(art);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Art().size()));
}
BENCHMARK(BM_DecodeAnsi)->Unit(benchmark::kMillisecond);

void BM_DetectDialect(benchmark::State& state) {
  const std::string& art = Art();
  for (auto _ : state) DetectOnce(art);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Art().size()));
}
BENCHMARK(BM_DetectDialect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Interleaved, so that all see the same machine load.
  const std::string& art = Art();
  std::vector<char> out(art.size() * 3);
  std::vector<double> decodes, copies, iconvs, detects;
  for (int i = 0; i < 9; ++i) {
    decodes.push_back(DecodeOnce(art));
    copies.push_back(MemcpyOnce(art, out));
    iconvs.push_back(IconvOnce(art, out));
    detects.push_back(DetectOnce(art));
  }
  const double mb = static_cast<double>(art.size()) / 1e6;
  const double decode = mb / Median(decodes), copy = mb / Median(copies), conv = mb / Median(iconvs),
               detect = mb / Median(detects);
  const Decoded canvas = Decode(Dialect::kAnsi, art);
  std::printf("ANSI art of %.1f MB (%d rows of %d columns), MB/s, medians of 9:\n", mb, canvas.canvas.Rows(),
              canvas.canvas.Width());
  std::printf("  decode into the canvas %8.0f   memcpy %8.0f   iconv CP437 to UTF-8 %8.0f\n", decode, copy, conv);
  std::printf("  decode / iconv %.2f   decode / memcpy %.3f   (goal: at least 300 MB/s)\n", decode / conv,
              decode / copy);
  std::printf("  detection of the dialect %8.0f   / iconv %.2f\n", detect, detect / conv);
  benchmark::Shutdown();
  return 0;
}
