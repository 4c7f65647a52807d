#pragma once
#include <filesystem>

namespace tavix::testing {

// The shared corpus of real display files lies beside a CI checkout, not in a plain clone: a
// test that reads it skips, saying so, where it is absent.
inline bool HaveCorpus() { return std::filesystem::is_directory(TAVIX_CORPUS_DIR); }

}  // namespace tavix::testing
