/*
 * Checks that a line fed to LineConverter in random pieces gives the same output as XTOANSI on the
 * whole line.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "export/xtoansi.h"

namespace tavix {
namespace {

// Bytes past a piece's end that would start or finish a code must not be taken as text.
TEST(XtoansiPadded, PiecesWithCodeBytesPastTheirEndConvertAsWholeLines) {
  // The fixed seed repeats the same lines on every run, and the alphabet favours @ and X so that
  // codes often straddle two pieces. Lengths run from 0 to 59.
  std::mt19937 random(11);
  const std::string alphabet = "@@@XXx0123456789ABCDEFaf Z\x1b";
  for (int mode : {kExportAnsi, kExportAscii}) {
    for (int round = 0; round < 3000; ++round) {
      std::string line(random() % 60, ' ');
      for (char& c : line) c = alphabet[random() % alphabet.size()];
      std::string whole = line;
      XTOANSI(whole, mode);
      LineConverter converter(mode);
      std::string out(LineConverter::Room(line.size()) + line.size(), '\0');
      char* at = out.data();
      for (std::size_t from = 0; from < line.size();) {
        const std::size_t n = std::min<std::size_t>(1 + random() % 20, line.size() - from);
        // The slack after n can be read but is not part of the piece. A piece ending in @ is
        // followed by X1, so a converter that trusted those bytes would see @X1.
        std::string padded = line.substr(from, n) + std::string(LineConverter::kReadSlack, '@');
        padded.replace(n, 2, "X1");
        at = converter.FeedPadded(at, std::string_view(padded).substr(0, n));
        from += n;
      }
      at = converter.EndLine(at);
      out.resize(static_cast<std::size_t>(at - out.data()));
      ASSERT_EQ(out, whole) << "line: " << line;
    }
  }
}

}  // namespace
}  // namespace tavix
