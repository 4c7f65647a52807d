#pragma once
// The clock and the measures the benchmarks that time their contenders turn about share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace tavix::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Copying the bytes: the floor any conversion of them stands on.
inline double MemcpyOnce(const std::string& art, std::vector<char>& out) {
  const auto start = Clock::now();
  std::memcpy(out.data(), art.data(), art.size());
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
  return Seconds(start);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace tavix::bench
