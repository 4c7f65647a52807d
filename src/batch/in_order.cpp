#include "batch/in_order.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tavix::batch {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Piece p goes in slot p % slots, free once piece p - slots has been used.
struct Slot {
  std::unique_ptr<char[]> room;
  std::size_t size = 0;
  std::size_t made = kNone;  // the piece it holds
};

bool Serially(std::size_t count, std::size_t most, const PieceMaker& make,
              const std::function<bool(std::string_view)>& use) {
  const std::unique_ptr<char[]> room(new char[most]);
  for (std::size_t p = 0; p < count; ++p) {
    const char* end = make(0, p, room.get());
    if (!use(std::string_view(room.get(), static_cast<std::size_t>(end - room.get())))) return false;
  }
  return true;
}

}  // namespace

bool InOrder(std::size_t count, std::size_t most, unsigned threads, const PieceMaker& make,
             const std::function<bool(std::string_view)>& use) {
  if (threads <= 1 || count <= 1) return Serially(count, most, make, use);
  std::vector<Slot> slots(2 * static_cast<std::size_t>(threads));
  for (Slot& slot : slots) slot.room.reset(new char[most]);
  std::mutex lock;
  std::condition_variable changed;
  std::size_t next = 0;  // the first piece no thread has taken
  std::size_t used = 0;
  bool stop = false;
  const auto work = [&](unsigned worker) {
    for (;;) {
      std::unique_lock<std::mutex> held(lock);
      changed.wait(held, [&] { return stop || next >= count || next < used + slots.size(); });
      if (stop || next >= count) return;
      const std::size_t piece = next++;
      held.unlock();
      Slot& slot = slots[piece % slots.size()];
      const char* end = make(worker, piece, slot.room.get());
      held.lock();
      slot.size = static_cast<std::size_t>(end - slot.room.get());
      slot.made = piece;
      changed.notify_all();
    }
  };
  std::vector<std::thread> running;
  for (unsigned w = 0; w < threads; ++w) {
    try {
      running.emplace_back(work, w);
    } catch (const std::system_error&) {
      break;  // the threads there are will do
    }
  }
  if (running.empty()) return Serially(count, most, make, use);
  bool ok = true;
  {
    std::unique_lock<std::mutex> held(lock);
    while (used < count) {
      Slot& slot = slots[used % slots.size()];
      changed.wait(held, [&] { return slot.made == used; });
      held.unlock();
      ok = use(std::string_view(slot.room.get(), slot.size));
      held.lock();
      if (!ok) break;
      ++used;
      changed.notify_all();
    }
    stop = true;
    changed.notify_all();
  }
  for (std::thread& t : running) t.join();
  return ok;
}

unsigned SpareThreads(int jobs) {
  cpu_set_t cores;
  const int count = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return static_cast<unsigned>(std::clamp(count / std::max(1, jobs), 1, 8));
}

}  // namespace tavix::batch
