#pragma once
#include <gtest/gtest.h>

#include <string>

#include "machine/video_page.h"

namespace tavix::testing {

// Whole pictures kept as fixture files in tests/golden, NAME.screen: 25 rows of characters,
// each drawn as the PC's glyphs between two bars (code 0 as U+2400), then 25 rows of
// attributes, two hex digits a cell. Lines starting with '#' before them are comments.
//
// Empty when `page` is the picture of `name`; otherwise the cells that differ, row by row,
// with both rows drawn. With TAVIX_UPDATE_GOLDEN=1 in the environment the file is rewritten
// from `page` instead, and the answer says so, so that the test fails until it is run again.
std::string GoldenDiff(const VideoPage& page, const std::string& name);
// The same for EXPECT_TRUE, which then prints the difference once.
inline ::testing::AssertionResult MatchesGolden(const VideoPage& page, const std::string& name) {
  const std::string diff = GoldenDiff(page, name);
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << diff;
}

// The text of a golden file for `page`.
std::string GoldenText(const VideoPage& page);

}  // namespace tavix::testing
