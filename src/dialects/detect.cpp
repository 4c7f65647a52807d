#include "dialects/detect.h"

#include <algorithm>
#include <span>
#include <vector>

#include "dialects/dialect_files.h"
#include "text/sauce_record.h"

namespace tavix {
namespace {

// The least score that is more than chance: one code of a control byte, two of digits.
constexpr long kEnough = 4;

// "412 ANSI sequences", "1 ANSI sequence": the nouns of the registry are plurals.
std::string Counted(long n, std::string_view noun) {
  if (n == 1 && noun.ends_with('s')) noun.remove_suffix(1);
  return std::to_string(n) + " " + std::string(noun);
}

// The content is scored a piece at a time, the pieces' evidence added up. A code that
// begins near a piece's end is scored again with the next piece: the scorers look a few
// bytes ahead of a code's lead, or an ANSI sequence's parameters ahead as far as they run.
constexpr std::size_t kPiece = 1u << 20;
constexpr std::size_t kLookAhead = 16;

// Where the bytes before `end` that a code may still run on from begin, at `from` (the
// carry before) or later.
std::size_t CarryFrom(std::string_view content, std::size_t from, std::size_t end) {
  std::size_t carry = std::max(from, end >= kLookAhead ? end - kLookAhead : 0);
  if (const std::size_t esc = content.substr(from, end - from).rfind('\x1b'); esc != std::string_view::npos) {
    const std::size_t lead = from + esc;
    bool open = lead + 1 == end || content[lead + 1] == '[';
    for (std::size_t j = lead + 2; open && j < end; ++j) open = content[j] >= '0' && content[j] <= '?';
    if (open) carry = std::min(carry, lead);
  }
  return carry;
}

}  // namespace

Detection DetectDialect(std::string_view content, const SauceHints& sauce,
                        const std::function<void(std::size_t)>& done) {
  if (sauce.present)
    for (const DialectInfo& d : Dialects())
      for (const SauceType& t : d.sauce)
        if (t.dataType == sauce.dataType && (t.fileType == -1 || t.fileType == sauce.fileType))
          return {d.dialect, "SAUCE " + std::to_string(sauce.dataType) + "/" + std::to_string(sauce.fileType)};

  const std::span<const DialectInfo> dialects = Dialects();
  std::vector<Evidence> found(dialects.size());
  // For the dialects of text, 1Ah ends it: what follows is no part of it.
  std::size_t textEnd = content.size();
  bool textDone = false;
  std::size_t carry = 0;
  BinCount bin;
  std::size_t at = 0;
  do {
    const std::size_t end = std::min(content.size(), at + kPiece);
    if (!textDone) {
      if (const std::size_t mark = content.substr(at, end - at).find('\x1a'); mark != std::string_view::npos)
        textEnd = at + mark;
      const std::size_t to = std::min(end, textEnd);
      // The window again from the carry, less what the carry alone scored before: the codes
      // that begin there are scored whole this time.
      const std::string_view window = content.substr(carry, to - carry), held = content.substr(carry, at - carry);
      for (std::size_t i = 0; i < dialects.size(); ++i) {
        const DialectInfo& d = dialects[i];
        if (d.score == nullptr || d.binary) continue;
        const Evidence w = d.score(window), h = held.empty() ? Evidence{} : d.score(held);
        found[i].codes += w.codes - h.codes;
        found[i].score += w.score - h.score;
      }
      textDone = to == textEnd;
      if (!textDone) carry = CarryFrom(content, carry, to);
    }
    bin.Feed(content.substr(at, end - at));
    if (at == 0)
      for (std::size_t i = 0; i < dialects.size(); ++i)
        // XBin's scorer reads its header alone.
        if (dialects[i].score != nullptr && dialects[i].binary && dialects[i].dialect != Dialect::kBin)
          found[i] = dialects[i].score(content.substr(0, end));
    if (done) done(textDone ? end : carry);
    at = end;
  } while (at < content.size());
  for (std::size_t i = 0; i < dialects.size(); ++i)
    if (dialects[i].dialect == Dialect::kBin) found[i] = bin.Result();

  const auto index = [&](Dialect dialect) { return static_cast<std::size_t>(&InfoOf(dialect) - dialects.data()); };
  const Evidence ansi = found[index(Dialect::kAnsi)];
  const DialectInfo* best = nullptr;
  Evidence bestEvidence;
  long bestTotal = 0;
  long pcboardCodes = 0;
  for (const DialectInfo& d : dialects) {
    if (d.score == nullptr) continue;
    const Evidence e = found[index(d.dialect)];
    if (d.dialect == Dialect::kPcboard) pcboardCodes = e.codes;
    // Raw ANSI sequences in another dialect's file are the caller's terminal's to read.
    const long total = e.score + (d.onAnsi ? std::max(ansi.score, 0L) : 0);
    if (e.score >= kEnough && (best == nullptr || total > bestTotal)) best = &d, bestEvidence = e, bestTotal = total;
  }
  if (best == nullptr) return {Dialect::kPcboard, "no codes"};
  std::string reason = Counted(bestEvidence.codes, best->codeNoun);
  if (best->dialect == Dialect::kAnsi && pcboardCodes == 0) reason += ", no @X codes";
  if (best->onAnsi && ansi.codes > 0) reason += " and " + Counted(ansi.codes, InfoOf(Dialect::kAnsi).codeNoun);
  return {best->dialect, reason};
}

DecodeOptions OptionsFor(Dialect dialect, const SauceHints& sauce) {
  DecodeOptions options;
  if (dialect == Dialect::kBin)
    options.width = sauce.present && sauce.dataType == 5 && sauce.fileType > 0 ? sauce.fileType * 2 : 160;
  if (!sauce.present) return options;
  if (dialect != Dialect::kBin && sauce.dataType == 1 && Canvas::ValidWidth(sauce.tinfo1)) options.width = sauce.tinfo1;
  options.ice = SauceHasLook(sauce.dataType, sauce.fileType) && (sauce.tflags & 1) != 0;
  return options;
}

}  // namespace tavix
