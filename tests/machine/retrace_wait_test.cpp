#include <gtest/gtest.h>

#include "machine/machine.h"
#include "support/null_dos.h"

namespace tavix {
namespace {

// A clock whose sleeps, like a real poll's, last at least a millisecond.
class CoarseSleepBackend : public Backend {
 public:
  static constexpr Nanos kGranularity{1'000'000};
  void Present(Machine&) override {}
  void Pump(Machine&, Nanos) override {}
  Nanos Now() override { return now_; }
  void SleepUntil(Machine&, Nanos deadline) override {
    ++sleeps;
    now_ = std::max(deadline, now_ + kGranularity);
  }
  void Speaker(bool, int) override {}
  void Bell() override {}
  void Pass(Nanos time) { now_ += time; }
  int sleeps = 0;

 private:
  Nanos now_{0};
};

class RetraceWaitTest : public ::testing::Test {
 protected:
  CoarseSleepBackend backend;
  testing::NullDos dos;
  Machine machine{backend, dos};
};

// The dissolve's 2,000 waits of four retraces last what they would on a PC, not 2,000
// sleeps of the clock's granularity.
TEST_F(RetraceWaitTest, ShortWaitsAddUpInsteadOfEachSleepingItsGranularity) {
  for (int i = 0; i < 2000; ++i) machine.WaitRetraces(4);
  const auto expected = 2000 * 4 * Machine::kRetrace;
  EXPECT_GE(backend.Now(), expected);
  EXPECT_LE(backend.Now(), expected + CoarseSleepBackend::kGranularity);
  EXPECT_LT(backend.sleeps, 300);
}

// Time spent elsewhere is not owed: after a pause the next wait is a wait again.
TEST_F(RetraceWaitTest, AWaitAfterAPauseStillWaits) {
  machine.WaitRetraces(500);
  backend.Pass(Machine::kTick);
  const auto before = backend.Now();
  machine.WaitRetraces(500);
  EXPECT_GE(backend.Now() - before, 500 * Machine::kRetrace);
}

}  // namespace
}  // namespace tavix
