#pragma once
#include <algorithm>
#include <filesystem>
#include <vector>

namespace tavix::testing {

// The shared corpus of real display files lies beside a CI checkout, not in a plain clone: a
// test that reads it skips, saying so, where it is absent.
inline bool HaveCorpus() { return std::filesystem::is_directory(TAVIX_CORPUS_DIR); }
// The files of the other dialects, in folders named for them, the same way.
inline bool HaveDialectCorpus() { return std::filesystem::is_directory(TAVIX_DIALECT_CORPUS_DIR); }

// Every display file of both, their folders' READMEs left out, in order; none without them.
inline std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const char* root : {TAVIX_CORPUS_DIR, TAVIX_DIALECT_CORPUS_DIR})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
      if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tavix::testing
