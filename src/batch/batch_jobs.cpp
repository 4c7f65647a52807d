// A run over several processes. Processes, not threads: each worker has its own DOS layer with
// its own error state, its own font caches and its own one partial file for the signal cleanup,
// as a serial run has, so none of that needs sharing; a crash takes one worker, not the others'
// half-written files. The run forks them once its fonts are read, so they share those.
#include "batch/batch_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "process/ending_signals.h"
#include "process/workers.h"

namespace tavix::batch {
namespace {

constexpr char kDone = 'd';
static_assert(kMostJobs <= Workers::kMost);
// Files begun ahead of the first not yet out, for each worker, and the most bytes waiting
// for their turn before no more are begun.
constexpr std::size_t kAheadPerJob = 64;
constexpr std::size_t kMostWaiting = std::size_t{64} << 20;

bool ReadFull(int fd, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void Put(std::string& out, std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }
void Put(std::string& out, const std::string& text) {
  Put(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

std::uint32_t TakeNumber(std::string_view& in) {
  std::uint32_t value = 0;
  if (in.size() < sizeof value) return in = {}, 0;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return value;
}
std::string TakeText(std::string_view& in) {
  const std::size_t size = std::min<std::size_t>(TakeNumber(in), in.size());
  std::string text(in.substr(0, size));
  in.remove_prefix(size);
  return text;
}

std::string Encode(const FileResult& r) {
  std::string out;
  Put(out, static_cast<std::uint32_t>(r.failure.error));
  Put(out, static_cast<std::uint32_t>((r.idle ? 1 : 0) | (r.drew ? 2 : 0)));
  Put(out, r.failure.about);
  Put(out, r.failure.words);
  Put(out, r.report);
  return out;
}

FileResult Decode(std::string_view in) {
  FileResult r;
  r.failure.error = static_cast<int>(TakeNumber(in));
  const std::uint32_t flags = TakeNumber(in);
  r.idle = (flags & 1) != 0;
  r.drew = (flags & 2) != 0;
  r.failure.about = TakeText(in);
  r.failure.words = TakeText(in);
  r.report = TakeText(in);
  return r;
}

// A file begun in a worker: its writes as they came, and how it ended.
struct Pending {
  std::deque<std::pair<char, std::string>> writes;
  bool done = false;
  FileResult result;
  bool begun = false;  // its turn has been told
  int outError = 0;    // the run's standard output failed on one of its writes
  int killedBy = 0;    // the signal that killed its worker
};

struct Worker {
  pid_t pid = -1;
  int commands = -1;            // file numbers to it
  int results = -1;             // records from it
  std::string inbox;            // what has come of a record
  std::size_t file = SIZE_MAX;  // the file it works on
};

// What a worker does: each file it is given, its writes and its end as records on `results`,
// until the run has no more for it.
[[noreturn]] void Serve(const FileRun& run, int commands, int results) {
  run.session->out.Divert(results);
  run.session->err.Divert(results);
  std::uint32_t file = 0;
  while (ReadFull(commands, &file, sizeof file))
    if (!WriteRecord(results, kDone, Encode(run.work(file)))) break;
  ::_exit(0);
}

class Pool {
 public:
  explicit Pool(const FileRun& run) : run_(run) {}
  ~Pool() { Stop(false); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Forks up to `jobs` workers; how many there are.
  std::size_t Start(int jobs) {
    sigset_t ending, old;
    sigemptyset(&ending);
    for (int s : EndingSignals()) sigaddset(&ending, s);
    const pid_t parent = ::getpid();
    for (int j = 0; j < jobs; ++j) {
      // A socket for its work, which a worker gone meanwhile refuses without a SIGPIPE.
      int commands[2], results[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0) break;
      if (::pipe2(results, O_CLOEXEC) != 0) {
        ::close(commands[0]), ::close(commands[1]);
        break;
      }
      // No signal between the fork and the note of the worker, which would miss it.
      ::sigprocmask(SIG_BLOCK, &ending, &old);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(0);
        for (const Worker& w : workers_) ::close(w.commands), ::close(w.results);
        ::close(commands[1]);
        ::close(results[0]);
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        Serve(run_, commands[0], results[1]);
      }
      if (pid > 0) Workers::Add(pid);
      ::sigprocmask(SIG_SETMASK, &old, nullptr);
      ::close(commands[0]);
      ::close(results[1]);
      if (pid < 0) {
        ::close(commands[1]), ::close(results[0]);
        break;
      }
      workers_.push_back({pid, commands[1], results[0], {}, SIZE_MAX});
    }
    return workers_.size();
  }

  std::size_t Run() {
    const std::size_t n = run_.files;
    const std::size_t ahead = kAheadPerJob * workers_.size();
    std::size_t head = 0;
    for (;;) {
      HandOut(head, ahead);
      for (;;) {
        if (head == n) return n;
        if (run_.here(head) || (!pending_.contains(head) && Live() == 0)) {
          // Its own, in its turn, straight to the streams.
          run_.begin(head);
          if (!run_.end(head, run_.work(head))) return head + 1;
          ++head;
          continue;
        }
        auto it = pending_.find(head);
        if (it == pending_.end()) break;
        Pending& p = it->second;
        if (!p.begun) run_.begin(head), p.begun = true;
        Release(p);
        if (!p.done) break;
        if (p.killedBy != 0) {
          Stop(true);
          EndingSignalHandlers::DieBy(p.killedBy);
          return head;
        }
        const FileResult result = p.outError != 0
                                      ? FileResult{Failure{p.outError, std::string(kStandardOutput)}, false, false, ""}
                                      : p.result;
        pending_.erase(it);
        if (!run_.end(head++, result)) return head;
        HandOut(head, ahead);
      }
      Wait();
    }
  }

  // Closes the workers' work and waits for them; `now` ends what they are doing first.
  void Stop(bool now) {
    for (Worker& w : workers_) {
      if (w.commands >= 0) ::close(w.commands);
      w.commands = -1;
      if (now && w.pid > 0) ::kill(w.pid, SIGTERM);
    }
    // Whatever they still write is read, and dropped, so none waits on a full pipe.
    for (Worker& w : workers_) {
      char sink[65536];
      while (w.results >= 0) {
        const ssize_t got = ::read(w.results, sink, sizeof sink);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) ::close(w.results), w.results = -1;
      }
      Reap(w);
    }
  }

 private:
  std::size_t Live() const {
    std::size_t live = 0;
    for (const Worker& w : workers_) live += w.results >= 0 ? 1 : 0;
    return live;
  }

  void HandOut(std::size_t head, std::size_t ahead) {
    for (Worker& w : workers_) {
      if (w.file != SIZE_MAX || w.results < 0) continue;
      while (next_ < run_.files && run_.here(next_)) ++next_;
      if (next_ == run_.files || next_ >= head + ahead || waiting_ > kMostWaiting) return;
      const auto file = static_cast<std::uint32_t>(next_);
      ssize_t sent = 0;
      while ((sent = ::send(w.commands, &file, sizeof file, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
      if (sent != sizeof file) {
        Lose(w);
        continue;
      }
      w.file = next_;
      pending_[next_++];
    }
  }

  // A worker that can take no more work.
  static void Lose(Worker& w) {
    ::close(w.commands), ::close(w.results);
    w.commands = w.results = -1;
    Reap(w);
  }

  // The writes of the file whose turn it is, as far as they have come.
  void Release(Pending& p) {
    Session& s = *run_.session;
    while (!p.writes.empty()) {
      auto& [stream, bytes] = p.writes.front();
      // After a failure of standard output a serial run writes nothing more of the file.
      if (p.outError == 0) {
        if (stream == 'o')
          p.outError = s.out.Write(bytes);
        else
          s.err.Write(bytes);
      }
      waiting_ -= bytes.size();
      p.writes.pop_front();
    }
  }

  // Until a record or the end of a worker has come.
  void Wait() {
    std::vector<pollfd> fds;
    std::vector<Worker*> whose;
    for (Worker& w : workers_)
      if (w.results >= 0 && w.file != SIZE_MAX) fds.push_back({w.results, POLLIN, 0}), whose.push_back(&w);
    if (fds.empty()) return;
    if (::poll(fds.data(), fds.size(), -1) < 0) return;  // interrupted: looked at again
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents != 0) Take(*whose[i]);
  }

  void Take(Worker& w) {
    char block[65536];
    const ssize_t got = ::read(w.results, block, sizeof block);
    if (got < 0 && errno == EINTR) return;
    Pending& p = pending_[w.file];
    if (got <= 0) {
      // Gone before its file was done.
      ::close(w.results);
      w.results = -1;
      const int status = Reap(w);
      p.done = true;
      p.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      if (p.killedBy == 0)
        p.result.failure = {batcherr::kPictureFailed, "", "its worker process ended before it was done"};
      w.file = SIZE_MAX;
      return;
    }
    w.inbox.append(block, static_cast<std::size_t>(got));
    std::size_t at = 0;
    while (w.inbox.size() - at >= kRecordHead) {
      std::uint32_t size = 0;
      std::memcpy(&size, w.inbox.data() + at + 1, sizeof size);
      if (w.inbox.size() - at - kRecordHead < size) break;
      const char kind = w.inbox[at];
      std::string bytes = w.inbox.substr(at + kRecordHead, size);
      at += kRecordHead + size;
      if (kind == kDone) {
        p.result = Decode(bytes);
        p.done = true;
        w.file = SIZE_MAX;
        break;  // a worker sends nothing more until it is given its next file
      }
      waiting_ += bytes.size();
      p.writes.emplace_back(kind, std::move(bytes));
    }
    w.inbox.erase(0, at);
  }

  static int Reap(Worker& w) {
    int status = 0;
    if (w.pid <= 0) return status;
    Workers::Remove(w.pid);
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    w.pid = -1;
    return status;
  }

  const FileRun& run_;
  std::vector<Worker> workers_;
  std::map<std::size_t, Pending> pending_;
  std::size_t next_ = 0;     // the next file to hand out
  std::size_t waiting_ = 0;  // bytes of writes waiting for their turn
};

}  // namespace

std::size_t RunFiles(const FileRun& run) {
  if (run.jobs > 1 && run.files > 1) {
    Pool pool(run);
    if (pool.Start(std::min<std::size_t>(static_cast<std::size_t>(run.jobs), run.files)) > 0) return pool.Run();
  }
  for (std::size_t i = 0; i < run.files; ++i) {
    run.begin(i);
    if (!run.end(i, run.work(i))) return i + 1;
  }
  return run.files;
}

}  // namespace tavix::batch
