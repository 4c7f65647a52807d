// libFuzzer target for the input decoder; not part of the normal build.
//   clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -I src tests/fuzz/input_decoder_fuzz.cpp \
//     src/terminal/input_decoder.cpp src/terminal/cp437.cpp src/machine/keyboard.cpp src/machine/mouse_driver.cpp
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
  if (d.WaitLimit(t + 1s)) std::abort();  // nothing may stay pending past the timeout
  for (const auto& e : d.TakeEvents())
    if (e.kind == tavix::InputEvent::Kind::kMouseMove && (e.row < 1 || e.col < 1)) std::abort();
  return 0;
}
