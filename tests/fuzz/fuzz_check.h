#pragma once
#include <cstdio>
#include <cstdlib>

// A property of a fuzz target that failed: said on stderr, then the run ends as a crash, so
// that libFuzzer or the random driver keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)
