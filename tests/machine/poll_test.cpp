#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/null_dos.h"

namespace tavix {
namespace {

// A backend that only notes how long each poll was allowed to wait.
class PollRecorder : public Backend {
 public:
  void Present(Machine&) override {}
  void Pump(Machine&, Nanos timeout) override { timeouts.push_back(timeout); }
  Nanos Now() override { return Nanos{0}; }
  void SleepUntil(Machine&, Nanos) override {}
  void Speaker(bool, int) override {}
  void Bell() override {}
  std::vector<Nanos> timeouts;
};

// Idle means idle: once a pass of a loop has found nothing and changed nothing, the next
// poll waits for input however long it takes. Until then, and while a button is held (the
// list boxes repeat), polls come back by themselves, so that no drawing a loop does on a
// pass without input is held back.
TEST(Polling, BlocksUntilInputOnceTheProgramHasSettled) {
  PollRecorder backend;
  testing::NullDos dos;
  Machine machine(backend, dos);
  constexpr auto kShort = Machine::kSettlingPollInterval;
  constexpr auto kForever = Backend::kForever;
  const struct {
    const char* pass;
    void (*change)(Machine&);
    Backend::Nanos wait;
  } passes[] = {
      {"first poll", [](Machine&) {}, kShort},
      {"nothing changed", [](Machine&) {}, kForever},
      {"still nothing", [](Machine&) {}, kForever},
      {"the page was rewritten as it was", [](Machine& m) { m.Video().Char(1, 1) = m.Video().Char(1, 1); }, kForever},
      {"the page changed", [](Machine& m) { m.Video().Char(1, 1) = 'x'; }, kShort},
      {"settled again", [](Machine&) {}, kForever},
      {"the cursor moved", [](Machine& m) { m.GetCursor().col = 9; }, kShort},
      {"settled again", [](Machine&) {}, kForever},
      {"a key waits", [](Machine& m) { m.Keys().Push(KeyForChar('a')); }, Backend::Nanos{0}},
      {"the key was read", [](Machine& m) { m.Keys().Pop(); }, kShort},
      {"settled again", [](Machine&) {}, kForever},
      {"a button is held", [](Machine& m) { m.Mouse().Pressed(MouseDriver::kLeft); }, Backend::Nanos{0}},
      {"its press was taken", [](Machine& m) { m.Mouse().TakePresses(MouseDriver::kLeft); }, kShort},
      {"still held", [](Machine&) {}, kShort},
      {"released", [](Machine& m) { m.Mouse().Released(MouseDriver::kLeft); }, kShort},
      {"settled again", [](Machine&) {}, kForever},
  };
  for (const auto& p : passes) {
    p.change(machine);
    machine.PollInput(true);
    ASSERT_FALSE(backend.timeouts.empty());
    EXPECT_EQ(backend.timeouts.back(), p.wait) << p.pass;
  }
}

// A paste: while keys wait, the page is shown once they are all read, not after each.
TEST(Polling, KeysFasterThanTheyAreDrawnArePresentedOnceTheQueueIsEmpty) {
  ScriptedBackend backend;
  testing::NullDos dos;
  Machine machine(backend, dos);
  backend.Type(std::string(200, 'x'));
  int read = 0;
  while (read < 200) {
    machine.PollInput(false);
    while (machine.Keys().HasKey()) {
      machine.Keys().Pop();
      machine.Video().Char(1, 1 + read % 80) = 'x';  // each key changes the page
      ++read;
    }
  }
  EXPECT_THROW(machine.PollInput(false), ScriptEnded);  // the queue is empty: shown now
  EXPECT_LE(backend.Presents(), 2);
  EXPECT_GE(backend.Presents(), 1);
}

}  // namespace
}  // namespace tavix
