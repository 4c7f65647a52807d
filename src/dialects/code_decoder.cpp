#include "dialects/code_decoder.h"

namespace tavix {

void CodeDecoder::Feed(std::string_view bytes) {
  while (!bytes.empty() && !ended_ && !machine_.Ended() && !Stopped()) {
    if (!reading_) {
      bytes.remove_prefix(machine_.Feed(bytes, stops_, lead_));
      if (bytes.empty()) break;
      if (const std::size_t n = WholeCode(bytes); n != 0) {
        bytes.remove_prefix(n);
        continue;
      }
    }
    const auto byte = static_cast<std::uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    Code(byte);
  }
}

void CodeDecoder::NotCode(std::uint8_t byte) {
  NotCode();
  const char c = static_cast<char>(byte);
  if (machine_.Feed(std::string_view(&c, 1), stops_, lead_) == 0) Code(byte);
}

}  // namespace tavix
