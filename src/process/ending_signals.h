#pragma once
#include <signal.h>

#include <utility>
#include <vector>

namespace tavix {

// Every signal whose default action ends the program (terminate or dump core), the real-time
// ones included. SIGKILL, which no handler sees, is left out.
std::vector<int> EndingSignals();

// One handler for all of EndingSignals, and the actions it replaced. A signal the caller
// chose to ignore stays ignored (nohup, a background job), except those a fault or abort()
// raises, which end the program whatever the action says.
class EndingSignalHandlers {
 public:
  EndingSignalHandlers() = default;
  EndingSignalHandlers(const EndingSignalHandlers&) = delete;
  EndingSignalHandlers& operator=(const EndingSignalHandlers&) = delete;
  ~EndingSignalHandlers() { Remove(); }

  void Install(void (*handler)(int));
  void Remove();  // the old actions back

  // For the end of a handler: `signal` then takes its default action, at once. Async-signal-safe.
  static void DieBy(int signal);

 private:
  std::vector<std::pair<int, struct sigaction>> saved_;
};

}  // namespace tavix
