#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialects/decoder.h"
#include "dialects/registry.h"

namespace tavix {

// What a file's SAUCE record says, as the SAUCE reader found it; present false for none.
struct SauceHints {
  bool present = false;
  int dataType = 0;
  int fileType = 0;
  int tinfo1 = 0;
  int tflags = 0;
};

struct Detection {
  Dialect dialect;
  std::string reason;  // for --info: "SAUCE 1/1", "412 ANSI sequences, no @X codes"
};

// The dialect of a file (its content: the bytes before its SAUCE record). SAUCE's DataType and
// FileType decide where they name a dialect; otherwise the whole content does: each dialect's
// scorer counts its codes and the text that would be misread as codes, and the dialect that
// explains the most wins, if it explains enough to be more than chance. A file that no
// dialect explains is PCBoard. (--from is the caller's: DialectNamed.)
//
// The content is read in pieces, in order; `done`, if given, is told after each how far the
// scan is done with it (it needs no byte before that again), so that the memory of a large
// file's pages can be given back as it goes.
Detection DetectDialect(std::string_view content, const SauceHints& sauce = {},
                        const std::function<void(std::size_t)>& done = {});

// How to draw a file of `dialect` with this SAUCE record: TInfo1's width for the character
// types, FileType x 2 for BinaryText (160 without SAUCE), the iCE flag where the type has one.
DecodeOptions OptionsFor(Dialect dialect, const SauceHints& sauce);

}  // namespace tavix
