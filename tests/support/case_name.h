#pragma once
#include <gtest/gtest.h>

#include <string>

namespace tavix::testing {

// Names each case of a parameterised suite by its `name` field, so that a test keeps its name
// from one build to the next and can be run alone with -R or --gtest_filter.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace tavix::testing
