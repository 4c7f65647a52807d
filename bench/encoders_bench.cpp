// Converting a 100 MB ANSI art file to PCBoard's @X codes and to pipe codes (decoding it into
// a canvas and writing that, as --to does), in MB/s of input, beside memcpy of the same bytes
// and decoding alone, measured in turns in the same run; the memory the writing takes beyond
// the canvas; and the size of each file of the dialect corpus written in each dialect, beside
// the file's own. Arguments: the corpus folder (../shared/corpus-dialects by default).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ansi_art.h"
#include "dialects/detect.h"
#include "dialects/encoder.h"
#include "dialects/registry.h"
#include "side_by_side.h"
#include "support/canvas_picture.h"
#include "support/encoding.h"
#include "support/sauce_hints.h"

namespace {

using namespace tavix;
using bench::Clock;
using bench::Median;
using bench::MemcpyOnce;
using bench::Seconds;

Canvas DecodeAnsi(const std::string& art) {
  const std::unique_ptr<Decoder> decoder = MakeDecoder(Dialect::kAnsi, {});
  // In blocks, as a reader of a file hands them over.
  for (std::size_t at = 0; at < art.size(); at += 1 << 16) decoder->Feed(std::string_view(art).substr(at, 1 << 16));
  decoder->Finish();
  if (decoder->Refused()) std::abort();
  return decoder->TakeCanvas();
}

// Decoding and writing, the bytes counted as they would be written out.
double ConvertOnce(const std::string& art, Dialect to, std::size_t& written) {
  const auto start = Clock::now();
  const Canvas canvas = DecodeAnsi(art);
  written = 0;
  const EncodeReport report = EncodeTo(to, canvas, {}, [&](std::string_view piece) {
    written += piece.size();
    benchmark::DoNotOptimize(piece.data());
  });
  if (report.loss) std::abort();
  return Seconds(start);
}

double DecodeOnce(const std::string& art) {
  const auto start = Clock::now();
  const Canvas canvas = DecodeAnsi(art);
  benchmark::DoNotOptimize(canvas.Rows());
  return Seconds(start);
}

// The process's resident memory and its peak, in bytes (Linux); the peak can be reset.
long StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field)) * 1024;
  return -1;
}
bool ResetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

void Throughput() {
  const std::string art = bench::AnsiArt(100u << 20);
  std::vector<char> copy(art.size());
  std::vector<double> pcboard, pipe, decode, memcpys;
  std::size_t pcboardBytes = 0, pipeBytes = 0;
  for (int i = 0; i < 5; ++i) {
    pcboard.push_back(ConvertOnce(art, Dialect::kPcboard, pcboardBytes));
    pipe.push_back(ConvertOnce(art, Dialect::kPipe, pipeBytes));
    decode.push_back(DecodeOnce(art));
    memcpys.push_back(MemcpyOnce(art, copy));
  }
  const double mb = static_cast<double>(art.size()) / 1e6;
  const double toPcboard = mb / Median(pcboard), toPipe = mb / Median(pipe), decoding = mb / Median(decode),
               copying = mb / Median(memcpys);
  std::printf("ANSI art of %.1f MB decoded and written, MB/s of input, medians of 5 in turns:\n", mb);
  std::printf("  to pcboard %6.0f (%.1f MB out)   to pipe %6.0f (%.1f MB out)   decoding alone %6.0f   memcpy %6.0f\n",
              toPcboard, static_cast<double>(pcboardBytes) / 1e6, toPipe, static_cast<double>(pipeBytes) / 1e6,
              decoding, copying);
  std::printf("  to pcboard / 200 MB/s %.2f   to pipe / 200 MB/s %.2f   (goal: at least 1)\n", toPcboard / 200,
              toPipe / 200);
  std::printf("  to pcboard / memcpy %.3f   to pipe / memcpy %.3f   to pcboard / decoding alone %.2f\n",
              toPcboard / copying, toPipe / copying, toPcboard / decoding);

  // Memory: the peak while writing, beyond what the canvas itself holds.
  const Canvas canvas = DecodeAnsi(art);
  const long before = StatusBytes("VmRSS:");
  if (before > 0 && ResetPeak()) {
    std::size_t written = 0;
    EncodeTo(Dialect::kPcboard, canvas, {}, [&](std::string_view piece) { written += piece.size(); });
    const long peak = StatusBytes("VmHWM:");
    const double cells = 2.0 * canvas.Rows() * canvas.Width();
    std::printf("  writing %.1f MB of PCBoard from a canvas of %.1f MB (%d rows) took %.2f MB more at its peak\n",
                static_cast<double>(written) / 1e6, cells / 1e6, canvas.Rows(),
                static_cast<double>(peak - before) / 1e6);
  }
}

void CorpusSizes(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) {
    std::printf("no corpus at %s: sizes left out\n", folder.c_str());
    return;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::printf(
      "\nThe corpus's files written in each dialect: bytes (a * where only lossy writes it), the\n"
      "file's own bytes (its text, without SAUCE) first:\n%-32s %7s",
      "file", "itself");
  for (const Dialect d : testing::kWritten) std::printf(" %8.8s", InfoOf(d).name.data());
  std::printf("\n");
  std::vector<double> ratios(std::size(testing::kWritten), 0);
  for (const auto& path : files) {
    const testing::SplitFile file = testing::SplitSauce(testing::ReadBytes(path));
    const Dialect from = DetectDialect(file.content, file.sauce).dialect;
    const Canvas canvas = Decode(from, file.content, OptionsFor(from, file.sauce)).canvas;
    std::printf("%-32.32s %7zu", std::filesystem::relative(path, folder).c_str(), file.content.size());
    for (std::size_t i = 0; i < std::size(testing::kWritten); ++i) {
      const Encoded e = Encode(testing::kWritten[i], canvas, {.lossy = true});
      std::printf(" %7zu%s", e.bytes.size(), e.loss ? "*" : " ");
      ratios[i] +=
          static_cast<double>(e.bytes.size()) / static_cast<double>(std::max<std::size_t>(1, file.content.size()));
    }
    std::printf("\n");
  }
  std::printf("%-32s %7s", "mean of output / itself", "");
  for (const double r : ratios) std::printf(" %8.2f", r / static_cast<double>(files.size()));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Throughput();
  CorpusSizes(argc > 1 ? argv[1] : TAVIX_DIALECT_CORPUS_DIR);
  return 0;
}
