#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "dialects/decoder.h"
#include "dialects/registry.h"

namespace tavix {

// What each dialect's own file gives the registry's table: a decoder and, for the dialects
// found by their content, a scorer ...
std::unique_ptr<Decoder> MakePcboardDecoder(const DecodeOptions& options);
Evidence ScorePcboard(std::string_view content);
std::unique_ptr<Decoder> MakeAnsiDecoder(const DecodeOptions& options);
Evidence ScoreAnsi(std::string_view content);
std::unique_ptr<Decoder> MakeAvatarDecoder(const DecodeOptions& options);
Evidence ScoreAvatar(std::string_view content);
std::unique_ptr<Decoder> MakeWildcatDecoder(const DecodeOptions& options);
Evidence ScoreWildcat(std::string_view content);
std::unique_ptr<Decoder> MakeTelegardDecoder(const DecodeOptions& options);
Evidence ScoreTelegard(std::string_view content);
std::unique_ptr<Decoder> MakePipeDecoder(const DecodeOptions& options);
Evidence ScorePipe(std::string_view content);
std::unique_ptr<Decoder> MakeCelerityDecoder(const DecodeOptions& options);
Evidence ScoreCelerity(std::string_view content);
std::unique_ptr<Decoder> MakeWwivDecoder(const DecodeOptions& options);
Evidence ScoreWwiv(std::string_view content);
std::unique_ptr<Decoder> MakeCtrlADecoder(const DecodeOptions& options);
Evidence ScoreCtrlA(std::string_view content);
std::unique_ptr<Decoder> MakeBinDecoder(const DecodeOptions& options);
Evidence ScoreBin(std::string_view content);
// ScoreBin over a content fed in pieces, split anywhere.
class BinCount {
 public:
  void Feed(std::string_view piece);
  Evidence Result() const;

 private:
  long evenOdd_[2] = {0, 0};  // the controls at even and at odd places
  std::uint64_t size_ = 0;
};
std::unique_ptr<Decoder> MakeXbinDecoder(const DecodeOptions& options);
Evidence ScoreXbin(std::string_view content);
std::unique_ptr<Decoder> MakeTextDecoder(const DecodeOptions& options);

// ... and its writer, for the dialects Tavix writes (dialects/code_encoder.h).
extern const DialectEncoder kPcboardEncoder, kAnsiEncoder, kAvatarEncoder, kWildcatEncoder, kTelegardEncoder,
    kPipeEncoder, kCtrlAEncoder, kBinEncoder, kXbinEncoder, kTextEncoder;

// Scorers' helper: calls `at(i)` for each place `lead` stands in `content`, as fast as memchr.
template <typename At>
void ForEachByte(std::string_view content, char lead, At at) {
  for (std::size_t i = content.find(lead); i != std::string_view::npos; i = content.find(lead, i + 1)) at(i);
}

// The weights of a code found in a scan: a control byte seldom stands in text by chance, a
// printable lead with digits more often, a printable lead with one letter often.
inline constexpr long kStrongCode = 4;
inline constexpr long kMediumCode = 2;
inline constexpr long kWeakCode = 1;

}  // namespace tavix
