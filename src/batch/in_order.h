#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

namespace tavix::batch {

// Makes pieces 0 to count - 1 of one output on up to `threads` threads and hands each to `use`
// here, in order, once it and those before it are made: the work of a stream shared out where
// only the order of its output binds it. `make(worker, piece, room)` (worker 0 to threads - 1,
// for whatever a thread keeps of its own) writes a piece of at most `most` bytes at `room` and
// returns where it ends. No more than two pieces a thread wait for their use, so the memory is
// that of a few pieces however many there are. `use` returning false ends the work, and
// InOrder then returns false. With one thread, or none to be had, it is all done here.
using PieceMaker = std::function<char*(unsigned worker, std::size_t piece, char* room)>;
bool InOrder(std::size_t count, std::size_t most, unsigned threads, const PieceMaker& make,
             const std::function<bool(std::string_view)>& use);

// The threads a run's work may be shared out to: the cores this process may run on, shared
// among the run's `jobs` processes, at most 8, past which the writing cannot keep up.
unsigned SpareThreads(int jobs);

}  // namespace tavix::batch
