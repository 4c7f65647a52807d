// Target for the SAUCE reader of --info, on a file held in memory: it reads only inside the
// file, finds a record only where one stands (after an end-of-file mark and any comment
// block, in the last 128 bytes), and its fields are text a terminal and JSON can take.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "batch/batch_modes.h"
#include "batch/json_text.h"
#include "fuzz/fuzz_check.h"
#include "support/json_reader.h"
#include "support/null_dos.h"
#include "support/terminal_safe.h"

namespace {

using namespace tavix;

constexpr std::uint16_t kHandle = 5;

// One open file: the fuzz input.
class MemoryDos : public testing::NullDos {
 public:
  explicit MemoryDos(std::string_view file) : file_(file) {}
  int Close(std::uint16_t handle) override { return handle == kHandle ? 0 : doserr::kInvalidHandle; }
  int Seek(std::uint16_t handle, int method, std::int32_t offset, std::uint32_t& position) override {
    FUZZ_CHECK(handle == kHandle);
    const std::int64_t base = method == 0 ? 0 : method == 1 ? static_cast<std::int64_t>(at_) : static_cast<std::int64_t>(file_.size());
    FUZZ_CHECK(base + offset >= 0);  // DOS would refuse it; the reader must never ask
    at_ = static_cast<std::size_t>(base + offset);
    position = static_cast<std::uint32_t>(at_);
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
  const batch::Sauce sauce = batch::ReadSauce(dos, kHandle, static_cast<std::int32_t>(size));
  if (!sauce.found) return 0;
  FUZZ_CHECK(size >= 129 && file.substr(size - 128, 7) == "SAUCE00");
  const std::size_t comments = static_cast<std::uint8_t>(file[size - 128 + 104]);
  const std::size_t block = comments > 0 ? 5 + 64 * comments : 0;
  FUZZ_CHECK(size >= 129 + block && file[size - 129 - block] == '\x1a');
  FUZZ_CHECK(comments == 0 || file.substr(size - 128 - block, 5) == "COMNT");
  FUZZ_CHECK(Safe(sauce.title) && Safe(sauce.author) && Safe(sauce.group));
  return 0;
}
