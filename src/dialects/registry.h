#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dialects/decoder.h"

namespace tavix {

enum class Dialect {
  kPcboard,
  kAnsi,
  kAvatar,
  kWildcat,
  kTelegard,
  kPipe,
  kCelerity,
  kWwiv,
  kCtrlA,
  kBin,
  kXbin,
  kText
};

// What a dialect's scorer finds in a whole file: how many of its codes, and a score, their
// weight (how unlikely each is in plain text) less the text that would be misread as codes.
struct Evidence {
  long codes = 0;
  long score = 0;
};

// A SAUCE DataType and FileType; a FileType of -1 stands for any.
struct SauceType {
  int dataType = -1;
  int fileType = -1;
};

// A dialect's writer (dialects/code_encoder.h); Encode (dialects/encoder.h) uses it.
struct DialectEncoder;

// One row of the registry: everything the program knows of a dialect.
struct DialectInfo {
  Dialect dialect;
  std::string_view name;   // as --from takes it
  std::string_view title;  // for --info
  std::unique_ptr<Decoder> (*make)(const DecodeOptions&);
  Evidence (*score)(std::string_view content);  // none: chosen by name or SAUCE only
  std::string_view codeNoun;                    // what the scorer counts, for the reason
  bool onAnsi;                                  // its files may carry ANSI sequences too
  bool binary;                                  // 1Ah is data, not the end of the text
  SauceType sauce[2];                           // the SAUCE types that name it
  std::string_view extension;
  const DialectEncoder* encoder;  // none: Tavix reads the dialect but does not write it
};

// Every dialect, the first (PCBoard) being what a file with no codes is.
std::span<const DialectInfo> Dialects();
const DialectInfo& InfoOf(Dialect dialect);
// The dialect of a --from name, exactly as spelled there; none for another name.
const DialectInfo* DialectNamed(std::string_view name);

// A decoder of `dialect`; the options usually come from OptionsFor (detect.h).
std::unique_ptr<Decoder> MakeDecoder(Dialect dialect, const DecodeOptions& options);

// A whole file decoded at once: the file says whether its lines are LF lines (lfLines), which
// they are where some end with LF alone and none with CR LF.
struct Decoded {
  Canvas canvas;
  bool refused = false;
  std::string message;  // Decoder::Message()
};
Decoded Decode(Dialect dialect, std::string_view content, const DecodeOptions& options = {});

}  // namespace tavix
