#include "process/workers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace tavix {
namespace {

// Beside the partial file, the state a signal handler must reach.
Workers* volatile activeWorkers = nullptr;

constexpr int kPatience = 500;  // pauses of 10 ms

}  // namespace

Workers::Workers() : owner_(::getpid()) { activeWorkers = this; }

Workers::~Workers() { activeWorkers = nullptr; }

void Workers::Add(pid_t pid) {
  Workers* self = activeWorkers;
  if (self == nullptr || self->owner_ != ::getpid()) return;
  for (volatile std::sig_atomic_t& slot : self->pids_)
    if (slot == 0) {
      slot = pid;
      return;
    }
}

void Workers::Remove(pid_t pid) {
  Workers* self = activeWorkers;
  if (self == nullptr) return;
  for (volatile std::sig_atomic_t& slot : self->pids_)
    if (slot == pid) slot = 0;
}

void Workers::EndAll(int signal) {
  Workers* self = activeWorkers;
  if (self == nullptr || self->owner_ != ::getpid()) return;
  // They have the program's handlers: the same signal reaches theirs.
  for (volatile std::sig_atomic_t& slot : self->pids_)
    if (const pid_t pid = slot; pid != 0) ::kill(pid, signal);
  for (volatile std::sig_atomic_t& slot : self->pids_) {
    const pid_t pid = slot;
    if (pid == 0) continue;
    // One that does not end soon (stopped, or stuck in the file system) is killed outright.
    for (int waited = 0;; ++waited) {
      const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
      if (got == pid || (got < 0 && errno != EINTR)) break;
      if (waited == kPatience) ::kill(pid, SIGKILL);
      const timespec pause{0, 10'000'000};
      ::nanosleep(&pause, nullptr);
    }
    slot = 0;
  }
}

}  // namespace tavix
