#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "machine/backend.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"

namespace tavix {

// Thrown when the program waits for input and the script has nothing more to give.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("script ended") {}
};

// The backend of tests: input from a script, a virtual clock that jumps ahead whenever the
// program waits, tones and bells recorded, nothing drawn anywhere.
class ScriptedBackend : public Backend {
 public:
  struct Sound {
    std::vector<int> hz;  // the frequencies of one tone sequence, in order
    Nanos start{0};
    Nanos end{0};
  };

  // Script building. Each item is given to the program at the first input poll or wait
  // at or after its time; a poll takes the items up to the next key or button event.
  ScriptedBackend& Key(KeyWord key);
  ScriptedBackend& Char(std::uint8_t ch) { return Key(KeyForChar(ch)); }
  ScriptedBackend& Ext(std::uint8_t scanCode) { return Key({0, scanCode}); }
  ScriptedBackend& Type(std::string_view text);
  ScriptedBackend& MoveMouse(int row, int col);
  ScriptedBackend& Press(MouseDriver::Button b = MouseDriver::kLeft);
  ScriptedBackend& Release(MouseDriver::Button b = MouseDriver::kLeft);
  ScriptedBackend& Click(int row, int col, MouseDriver::Button b = MouseDriver::kLeft);
  // Wheel notches with the pointer on (row, col): negative up, positive down.
  ScriptedBackend& Wheel(int row, int col, int notches);
  // The next item comes this much later than the one before it.
  ScriptedBackend& After(Nanos delay);
  ScriptedBackend& AfterTicks(int ticks);
  // Runs at its place in the script once the program waits for input with nothing
  // pending (it has settled), e.g. to look at the screen mid-way.
  ScriptedBackend& Then(std::function<void(Machine&)> step);
  // Runs as soon as its time has come, even while the program sleeps (a tone, a pause).
  ScriptedBackend& During(std::function<void(Machine&)> step);

  bool Done() const { return script_.empty(); }
  const std::vector<Sound>& Sounds() const { return sounds_; }
  int Bells() const { return bells_; }
  int Presents() const { return presents_; }

  // Backend
  void Present(Machine& machine) override;
  void Pump(Machine& machine, Nanos timeout) override;
  bool InputWaiting() const override {
    return !script_.empty() && NextDue() <= now_ && script_.front().kind != Item::kStep;
  }
  Nanos Now() override { return now_; }
  void SleepUntil(Machine& machine, Nanos deadline) override;
  void Speaker(bool on, int hz) override;
  void Bell() override { ++bells_; }

 private:
  struct Item {
    enum Kind { kKey, kMove, kPress, kRelease, kWheel, kStep };
    explicit Item(Kind k) : kind(k) {}
    Kind kind;
    KeyWord key{};
    int row = 0, col = 0;
    MouseDriver::Button button = MouseDriver::kLeft;
    int notches = 0;
    std::function<void(Machine&)> step;
    bool anyTime = true;  // false: only once the program idles waiting for input
    Nanos delay{0};
  };
  ScriptedBackend& Add(Item item);
  // Applies items due by now, stopping after the first key, button or wheel event.
  // Returns whether such an event was applied.
  bool ApplyDue(Machine& machine, bool idle);
  Nanos NextDue() const { return lastApplied_ + script_.front().delay; }

  std::deque<Item> script_;
  Nanos pendingDelay_{0};
  Nanos now_{0};
  Nanos lastApplied_{0};
  std::vector<Sound> sounds_;
  bool soundOpen_ = false;
  int bells_ = 0;
  int presents_ = 0;
};

}  // namespace tavix
