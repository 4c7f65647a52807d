#pragma once
#include <sys/types.h>

#include <csignal>

namespace tavix {

// The worker processes of a run spread over several processes, which a signal ending the
// program ends first: each gets the signal the program got and is waited for (killed outright
// when it has not ended within 5 s), so that it removes its own partial file before the
// program dies by that signal. It needs an owner, whose signal handlers call EndAll; without one,
// adding does nothing. One owner at a time; a process forked from the owner's sees none.
class Workers {
 public:
  static constexpr int kMost = 256;

  Workers();
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Call with the ending signals blocked between the fork and Add, so that none slips past.
  static void Add(pid_t pid);
  // Before the worker is waited for, so that the handler never signals a reused pid.
  static void Remove(pid_t pid);
  // For a signal handler: signals and waits for every worker. Async-signal-safe.
  static void EndAll(int signal);

 private:
  pid_t owner_;  // the process that made them; its forks inherit the list, not the duty
  volatile std::sig_atomic_t pids_[kMost] = {};
};

}  // namespace tavix
