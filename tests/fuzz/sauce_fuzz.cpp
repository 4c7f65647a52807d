// Target for the SAUCE reader of --info, on a file held in memory: it reads only inside the
// file, finds a record only in the last 128 bytes, ends the text at its mark or its comment
// block, and its fields are text a terminal and JSON can take; the checker, the mend and an
// edit of it keep the text and make the record whole.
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
#include "text/sauce_fields.h"
#include "text/sauce_record.h"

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

// The record of `file`, read as the program reads it from memory.
SauceSpan SpanOf(std::string_view file) {
  return FindSauce({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  MemoryDos dos(file);
  SauceRecord sauce;
  FUZZ_CHECK(ReadSauce(dos, kHandle, static_cast<std::int64_t>(size), sauce) == 0);
  if (!sauce.found) return 0;
  FUZZ_CHECK(size >= 129 && file.substr(size - 128, 5) == "SAUCE");
  // The text ends at its mark, or where the comment block or the record begins.
  const auto at = static_cast<std::size_t>(sauce.markAt);
  FUZZ_CHECK(at <= size - 128);
  if (sauce.marked) {
    FUZZ_CHECK(file[at] == '\x1a');
  } else {
    FUZZ_CHECK(at == size - 128 || file.substr(at, 5) == "COMNT");
  }
  auto utf8 = [](const std::string& cp437) {
    std::string out;
    for (char c : cp437) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
    return out;
  };
  FUZZ_CHECK(Safe(utf8(sauce.title)) && Safe(utf8(sauce.author)) && Safe(utf8(sauce.group)));

  // The checker reads what the reader found; the mend leaves the text and makes the record
  // whole in what it mends; an edit gives the field it sets.
  const std::string_view text = file.substr(0, at), metadata = file.substr(at);
  const SauceFields fields = SauceFieldsOf(metadata, at);
  for (const std::string& problem : fields.problems) FUZZ_CHECK(Safe(problem));
  const std::string mended = std::string(text) + MendSauce(metadata, at).metadata;
  const SauceSpan again = SpanOf(mended);
  FUZZ_CHECK(again.found && again.marked && again.markAt == at);
  for (const std::string& problem : SauceFieldsOf(std::string_view(mended).substr(at), at).problems)
    FUZZ_CHECK(problem != "no 1Ah before it" && problem.rfind("says ", 0) != 0 && problem.rfind("FileSize", 0) != 0);
  SauceEdit edit;
  edit.title = "fuzz";
  std::string refused;
  const std::string edited = EditSauce(metadata, at, {}, edit, refused);
  FUZZ_CHECK(!edited.empty());
  const std::string whole = std::string(text) + edited;
  FUZZ_CHECK(SpanOf(whole).markAt == at && SauceFieldsOf(std::string_view(whole).substr(at), at).title == "fuzz");
  return 0;
}
