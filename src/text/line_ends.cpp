/*
 * Counts the ways the lines of a text end by searching for LF and CR bytes. Feed adds up one piece
 * at a time and carries a CR at its end over to the next; Finish settles the last one, so Kinds is
 * complete only after it. LfLinesOf judges a whole text without counting.
 */
#include "text/line_ends.h"

#include <cstring>

namespace tavix {
namespace {

std::uint64_t Occurrences(std::string_view bytes, char c) {
  std::uint64_t n = 0;
  const char* const end = bytes.data() + bytes.size();
  for (const char* q = bytes.data();
       (q = static_cast<const char*>(std::memchr(q, c, static_cast<std::size_t>(end - q)))); ++q)
    ++n;
  return n;
}

}  // namespace

void LineEndCount::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  if (pendingCr_) {
    pendingCr_ = false;
    if (bytes.front() == '\n') {
      ++crLf;
      // This LF belongs to the CR before it; left in place, it would be counted again below as an
      // LF alone.
      bytes.remove_prefix(1);
    } else {
      ++cr;
    }
  }
  std::uint64_t pairs = 0, lfs = 0;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  for (const char* q = begin; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q))));
       ++q) {
    ++lfs;
    if (q > begin && q[-1] == '\r') ++pairs;
  }
  std::uint64_t crs = Occurrences(bytes, '\r');
  // A CR that ends this piece waits for the next one to tell whether an LF follows it.
  if (!bytes.empty() && bytes.back() == '\r') pendingCr_ = true, --crs;
  // "a\r\nb\n\r" has lfs 2, pairs 1 and, with the last CR held back, crs 1: one CR LF, one LF, no
  // CR alone yet.
  crLf += pairs;
  lf += lfs - pairs;
  cr += crs - pairs;
}

void LineEndCount::Finish() {
  if (pendingCr_) ++cr;
  pendingCr_ = false;
}

bool LfLinesOf(std::string_view text) {
  bool lf = false;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* q = begin; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q))));
       ++q) {
    if (q > begin && q[-1] == '\r') return false;
    lf = true;
  }
  return lf;
}

std::string_view LineEndCount::Kinds() const {
  const int kinds = (crLf > 0) + (lf > 0) + (cr > 0);
  if (kinds == 0) return "none";
  if (kinds > 1) return "mixed";
  return crLf > 0 ? "CR LF" : lf > 0 ? "LF" : "CR";
}

}  // namespace tavix
