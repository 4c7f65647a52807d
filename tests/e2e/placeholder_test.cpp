/*
 * Succeeds unconditionally, so it passes once the test binary builds and runs.
 */
#include <gtest/gtest.h>
TEST(E2EPlaceholder, BuildsTheHarness) { SUCCEED(); }
