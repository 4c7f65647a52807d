#pragma once
#include <gtest/gtest.h>

#include <filesystem>

// The shared corpus of real display files lies beside a CI checkout, not in a plain clone:
// a test that reads it skips, saying so, where it is absent.
#define TAVIX_SKIP_WITHOUT_CORPUS()                                                                                   \
  do {                                                                                                                \
    if (!std::filesystem::is_directory(TAVIX_CORPUS_DIR)) GTEST_SKIP() << "no shared corpus at " << TAVIX_CORPUS_DIR; \
  } while (0)
