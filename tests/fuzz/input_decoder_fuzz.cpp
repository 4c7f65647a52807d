// Target for the input decoder: bytes in pieces of any size at any pace never crash it, never
// leave it waiting past the timeout, and never give a mouse position off the screen.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "terminal/input_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  tavix::InputDecoder d;
  auto t = 0ms;
  // The first byte of each chunk picks the chunk's length and the time that passes after it.
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t n = 1 + data[pos] % 8;
    const auto gap = std::chrono::milliseconds(data[pos] >> 3);
    ++pos;
    const std::size_t take = n < size - pos ? n : size - pos;
    d.Feed(std::string_view(reinterpret_cast<const char*>(data + pos), take), t);
    pos += take;
    t += gap;
    d.Poll(t);
  }
  d.Poll(t + 1s);
  FUZZ_CHECK(!d.WaitLimit(t + 1s));  // nothing may stay pending past the timeout
  for (const auto& e : d.TakeEvents())
    FUZZ_CHECK(e.kind != tavix::InputEvent::Kind::kMouseMove || (e.row >= 1 && e.col >= 1));
  return 0;
}
