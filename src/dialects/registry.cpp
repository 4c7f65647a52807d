#include "dialects/registry.h"

#include "dialects/dialect_files.h"
#include "text/line_ends.h"

namespace tavix {
namespace {

// A new dialect is a file of its own (its decoder, scorer and encoder) and a row here. The order
// settles ties in detection; PCBoard, first, is also what a file without codes is.
constexpr DialectInfo kDialects[] = {
    {Dialect::kPcboard,
     "pcboard",
     "PCBoard",
     MakePcboardDecoder,
     ScorePcboard,
     "@X codes",
     true,
     false,
     {{1, 4}},
     ".PCB",
     &kPcboardEncoder},
    {Dialect::kAnsi,
     "ansi",
     "ANSI-BBS",
     MakeAnsiDecoder,
     ScoreAnsi,
     "ANSI sequences",
     false,
     false,
     {{1, 1}, {1, 2}},
     ".ANS",
     &kAnsiEncoder},
    {Dialect::kAvatar,
     "avatar",
     "Avatar",
     MakeAvatarDecoder,
     ScoreAvatar,
     "Avatar codes",
     true,
     false,
     {{1, 5}},
     ".AVT",
     &kAvatarEncoder},
    {Dialect::kWildcat,
     "wildcat",
     "Wildcat!",
     MakeWildcatDecoder,
     ScoreWildcat,
     "Wildcat! codes",
     true,
     false,
     {},
     ".BBS",
     &kWildcatEncoder},
    {Dialect::kTelegard,
     "telegard",
     "Telegard",
     MakeTelegardDecoder,
     ScoreTelegard,
     "Telegard codes",
     true,
     false,
     {},
     ".TG",
     &kTelegardEncoder},
    {Dialect::kPipe,
     "pipe",
     "Renegade/Mystic pipe codes",
     MakePipeDecoder,
     ScorePipe,
     "pipe codes",
     true,
     false,
     {},
     ".ASC",
     &kPipeEncoder},
    {Dialect::kCelerity,
     "celerity",
     "Celerity",
     MakeCelerityDecoder,
     ScoreCelerity,
     "Celerity codes",
     true,
     false,
     {},
     ".PIP",
     nullptr},
    {Dialect::kWwiv,
     "wwiv",
     "WWIV heart codes",
     MakeWwivDecoder,
     ScoreWwiv,
     "heart codes",
     true,
     false,
     {},
     ".MSG",
     nullptr},
    {Dialect::kCtrlA,
     "ctrla",
     "Synchronet Ctrl-A",
     MakeCtrlADecoder,
     ScoreCtrlA,
     "Ctrl-A codes",
     true,
     false,
     {},
     ".MSG",
     &kCtrlAEncoder},
    {Dialect::kBin,
     "bin",
     "BinaryText",
     MakeBinDecoder,
     ScoreBin,
     "BinaryText cells",
     false,
     true,
     {{5, -1}},
     ".BIN",
     &kBinEncoder},
    {Dialect::kXbin,
     "xbin",
     "XBin",
     MakeXbinDecoder,
     ScoreXbin,
     "XBin header",
     false,
     true,
     {{6, -1}},
     ".XB",
     &kXbinEncoder},
    {Dialect::kText, "text", "plain text", MakeTextDecoder, nullptr, "", false, false, {}, ".ASC", &kTextEncoder},
};

}  // namespace

std::span<const DialectInfo> Dialects() { return kDialects; }

const DialectInfo& InfoOf(Dialect dialect) {
  for (const DialectInfo& d : kDialects)
    if (d.dialect == dialect) return d;
  return kDialects[0];
}

const DialectInfo* DialectNamed(std::string_view name) {
  for (const DialectInfo& d : kDialects)
    if (d.name == name) return &d;
  return nullptr;
}

std::unique_ptr<Decoder> MakeDecoder(Dialect dialect, const DecodeOptions& options) {
  return InfoOf(dialect).make(options);
}

Decoded Decode(Dialect dialect, std::string_view content, const DecodeOptions& options) {
  DecodeOptions whole = options;
  whole.lfLines = options.lfLines || LfLinesOf(content);
  const std::unique_ptr<Decoder> decoder = MakeDecoder(dialect, whole);
  decoder->Feed(content);
  decoder->Finish();
  Decoded out{decoder->TakeCanvas(), decoder->Refused(), decoder->Message()};
  return out;
}

}  // namespace tavix
