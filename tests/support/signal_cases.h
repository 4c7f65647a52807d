#pragma once
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <string>
#include <vector>

namespace tavix::testing {

// Every signal whose default action ends a program, as a user or the system may send it.
inline std::vector<int> EndingSignalCases() {
  return {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,   SIGUSR1, SIGUSR2,
          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT, SIGILL,  SIGTRAP,
          SIGSYS,  SIGABRT, SIGSEGV,   SIGBUS,  SIGFPE,  SIGRTMIN,  SIGRTMAX};
}

// For test names: "TERM", "RTMIN".
inline std::string SignalName(int signal) {
  if (signal == SIGRTMIN) return "RTMIN";
  if (signal == SIGRTMAX) return "RTMAX";
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? name : "SIG" + std::to_string(signal);
}

// In a forked child: `signal` as a freshly started program finds it (default action, not
// blocked), and no core file is left for the signals that dump one.
inline void FreshSignalState(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, signal);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

}  // namespace tavix::testing
