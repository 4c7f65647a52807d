#pragma once
#include <chrono>

namespace tavix {

class Machine;

// What drives the emulated PC: a real terminal, or a script in tests.
class Backend {
 public:
  using Nanos = std::chrono::nanoseconds;
  // A Pump timeout that waits for input however long it takes.
  static constexpr Nanos kForever = Nanos::max();
  virtual ~Backend() = default;

  // Show the machine's page, cursor and pointer now. Sends only what changed.
  virtual void Present(Machine& machine) = 0;
  // Move pending input (keys, mouse) into the machine. When none is pending, wait up to
  // `timeout` for some; a zero timeout never waits.
  virtual void Pump(Machine& machine, Nanos timeout) = 0;
  // Whether input has arrived that the machine has not taken yet.
  virtual bool InputWaiting() const { return false; }
  // Monotonic time since the backend started.
  virtual Nanos Now() = 0;
  // Let time pass until `deadline` (a Now() value), taking input meanwhile.
  virtual void SleepUntil(Machine& machine, Nanos deadline) = 0;
  // The speaker: on with a frequency, or off.
  virtual void Speaker(bool on, int hz) = 0;
  // The console bell (character 7 written to the console).
  virtual void Bell() = 0;
};

}  // namespace tavix
