// Target for the SAUCE reader of --info, on a file held in memory: it reads only inside the
// file, finds a record only where one stands (after an end-of-file mark and any comment
// block, in the last 128 bytes), and its fields are text a terminal and JSON can take.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "batch/json_text.h"
#include "export/sauce.h"
#include "fuzz/fuzz_check.h"
#include "support/json_reader.h"
#include "support/null_dos.h"
#include "support/terminal_safe.h"
#include "text/cp437.h"

namespace {

using namespace tavix;

constexpr std::uint16_t kHandle = 5;

// One open file: the fuzz input.
class MemoryDos : public testing::NullDos {
 public:
  explicit MemoryDos(std::string_view file) : file_(file) {}
  int Close(std::uint16_t handle) override { return handle == kHandle ? 0 : doserr::kInvalidHandle; }
  int Seek(std::uint16_t handle, int method, std::int64_t offset, std::uint64_t& position) override {
    FUZZ_CHECK(handle == kHandle);
    const std::int64_t base = method == 0   ? 0
                              : method == 1 ? static_cast<std::int64_t>(at_)
                                            : static_cast<std::int64_t>(file_.size());
    FUZZ_CHECK(base + offset >= 0);  // DOS would refuse it; the reader must never ask
    at_ = static_cast<std::size_t>(base + offset);
    position = at_;
    return 0;
  }
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override {
    FUZZ_CHECK(handle == kHandle);
    got = static_cast<std::uint32_t>(at_ < file_.size() ? std::min<std::size_t>(count, file_.size() - at_) : 0);
    std::memcpy(buffer, file_.data() + std::min(at_, file_.size()), got);
    at_ += got;
    return 0;
  }

 private:
  std::string_view file_;
  std::size_t at_ = 0;
};

bool Safe(const std::string& text) {
  return testing::TerminalSafe(text) && testing::JsonReader::String(batch::JsonString(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  MemoryDos dos(file);
  SauceRecord sauce;
  FUZZ_CHECK(ReadSauce(dos, kHandle, static_cast<std::int64_t>(size), sauce) == 0);
  if (!sauce.found) return 0;
  FUZZ_CHECK(size >= 129 && file.substr(size - 128, 7) == "SAUCE00");
  // Its mark stands right before the record, or before the comment block the record counts.
  const std::size_t comments = static_cast<std::uint8_t>(file[size - 128 + 104]);
  const std::size_t block = 5 + 64 * comments;
  const auto at = static_cast<std::size_t>(sauce.markAt);
  FUZZ_CHECK(at < size && file[at] == '\x1a');
  FUZZ_CHECK(at == size - 129 || (comments > 0 && at + 1 + block + 128 == size && file.substr(at + 1, 5) == "COMNT"));
  auto utf8 = [](const std::string& cp437) {
    std::string out;
    for (char c : cp437) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
    return out;
  };
  FUZZ_CHECK(Safe(utf8(sauce.title)) && Safe(utf8(sauce.author)) && Safe(utf8(sauce.group)));
  return 0;
}
