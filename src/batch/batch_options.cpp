/*
 * Turns a batch command line into a BatchOptions, or into one with a usage error in its `error`
 * field. ParseBatchOptions feeds the options in order to Take, which checks each value alone,
 * stores it and stops the run of options at the first error. Rules that span several options wait
 * for Check, which sees the finished struct, so the order of options does not matter to them. In
 * between, a path that means standard output is rewritten to "-" and --cat without files gets "-".
 * Helpers report failure as a message string, and an empty string means success. WantsBatch reads
 * the same arguments beforehand, just to see whether a mode option is among them.
 */
#include "batch/batch_options.h"

#include "dialects/encoder.h"
#include "document/build_up.h"
#include "document/command_options.h"
#include "text/cp437.h"
#include "text/utf8_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace tavix {
namespace {

// The names --fix accepts. kSauceSet has no entry, as that repair is chosen by --sauce-set. The
// "unknown repair" message in Take spells out these names by hand, so a new entry has to be added
// there too.
constexpr std::array<std::pair<std::string_view, BatchOptions::Fix>, 6> kFixes = {{
    {"add-eof", BatchOptions::kAddEof},
    {"remove-eof", BatchOptions::kRemoveEof},
    {"insert-crlf", BatchOptions::kInsertCrLf},
    {"remove-crlf", BatchOptions::kRemoveCrLf},
    {"crlf", BatchOptions::kLoneLfs},
    {"sauce", BatchOptions::kSauce},
}};

// One FIELD=VALUE of --sauce-set into `edit`; the error, or empty.
std::string TakeSauceField(std::string_view arg, SauceEdit& edit) {
  // The first '=' splits, so a value may hold more of them: "title=a=b" gives the field "title"
  // and the value "a=b".
  const std::size_t eq = arg.find('=');
  // Without a '=' the value must not be cut at eq + 1: npos + 1 wraps to 0 and would yield the
  // whole argument.
  const std::string field(arg.substr(0, eq)), value(eq == std::string_view::npos ? "" : arg.substr(eq + 1));
  if (eq == std::string_view::npos) return "--sauce-set takes FIELD=VALUE";
  // Stores the value in code page 437 bytes. The target is touched only once the conversion has
  // succeeded, and a field that is never named keeps its optional unset.
  const auto text = [&](std::optional<std::string>& into) -> std::string {
    const std::optional<std::string> cp437 = Cp437FromUtf8(value);
    if (!cp437) return "--sauce-set " + field + ": a character code page 437 does not have";
    into = *cp437;
    return "";
  };
  if (field == "title") return text(edit.title);
  if (field == "author") return text(edit.author);
  if (field == "group") return text(edit.group);
  if (field == "font") return text(edit.font);
  if (field == "date") {
    std::string date = value;
    // Squeezes the dashed form to eight characters, "2024-03-09" to "20240309". Any other shape
    // goes on unchanged, so the undashed form works as well.
    if (date.size() == 10 && date[4] == '-' && date[7] == '-')
      date = date.substr(0, 4) + date.substr(5, 2) + date.substr(8);
    // An empty value skips the date test and is stored as an empty date. The message quotes the
    // text as typed, not the squeezed one.
    if (!date.empty() && !IsSauceDate(date)) return "--sauce-set date: '" + value + "' is not a date (YYYY-MM-DD)";
    edit.date = date;
    return "";
  }
  if (field == "width") {
    int width = 0;
    // from_chars takes no leading blanks or plus sign and stops at the first non-digit. Comparing
    // `end` with the end of the value therefore refuses "80x", which would otherwise pass as 80.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), width);
    if (ec != std::errc() || end != value.data() + value.size() || width < 1 || width > 1024)
      return "--sauce-set width: '" + value + "' is no width (1 to 1024)";
    edit.width = width;
    return "";
  }
  if (field == "ice") {
    if (value != "on" && value != "off") return "--sauce-set ice: on or off";
    edit.ice = value == "on";
    return "";
  }
  if (field == "letter-spacing") {
    if (value != "8" && value != "9" && value != "none") return "--sauce-set letter-spacing: 8, 9 or none";
    // 0 stands for "none". It is still a set value, unlike a field that was not named at all.
    edit.letterSpacing = value == "none" ? 0 : value == "8" ? 8 : 9;
    return "";
  }
  if (field == "aspect") {
    if (value != "legacy" && value != "square" && value != "none") return "--sauce-set aspect: legacy, square or none";
    edit.aspect = value == "none" ? 0 : value == "legacy" ? SauceLook::kLegacyAspect : SauceLook::kSquareAspect;
    return "";
  }
  return "--sauce-set: unknown field '" + field +
         "' (title, author, group, date, width, ice, letter-spacing, aspect, font)";
}

// A whole number from `least` to `most`, or none.
std::optional<int> NumberIn(const std::string& text, int least, int most) {
  // At most six digits reach stoi, so the largest is 999999: it fits an int and stoi cannot throw.
  // A sign or a blank is refused here, while leading zeros pass, "008" being 8.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int n = std::stoi(text);
  if (n < least || n > most) return std::nullopt;
  return n;
}

// Checks the combination of options and returns the first complaint. The order matters: later
// tests rely on what earlier ones ruled out, and a more exact message has to come before a general
// one that would also match.
std::string Check(const BatchOptions& o) {
  const bool gallery = o.mode == BatchOptions::kGallery;
  const bool gif = o.mode == BatchOptions::kGif;
  const bool pngs = o.mode == BatchOptions::kPng || gallery;
  const bool pixels = pngs || gif;
  const bool pictures = pixels || o.mode == BatchOptions::kHtml;
  const bool conversion =
      o.mode == BatchOptions::kAnsi || o.mode == BatchOptions::kAscii || o.mode == BatchOptions::kTo;
  // The modes whose result goes where -o or -d says. The gallery is left out because it has its
  // own folder.
  const bool converts = conversion || (pictures && !gallery);
  // "-o -" is tolerated with modes that are no conversion, such as --info and --cat. --fix is
  // excepted, so "--fix crlf -o -" is still refused below.
  const bool toStandardOutput = o.output == "-" && o.mode != BatchOptions::kFix;
  const bool fromStandardInput = std::find(o.files.begin(), o.files.end(), "-") != o.files.end();
  if (o.mode == BatchOptions::kNone) return "-o, -d, --json, --dry-run and --force need a mode";
  if (o.files.empty()) return "no FILE given";
  if (gallery && (!o.output.empty() || !o.directory.empty())) return "--gallery writes into its DIR; no -o or -d";
  if (gallery && fromStandardInput) return "--gallery pictures named files, not standard input (-)";
  if (!converts && !gallery && ((!o.output.empty() && !toStandardOutput) || !o.directory.empty() || o.force))
    return "-o, -d and --force go with --to, --ansi, --ascii, --png, --gif or --html";
  if (fromStandardInput && o.mode == BatchOptions::kFix) return "--fix mends files in place, not standard input (-)";
  if (fromStandardInput && !o.directory.empty())
    return "-d names each output after its input, and standard input (-) has no name; use -o";
  if (!o.output.empty() && !o.directory.empty()) return "-o and -d exclude each other";
  // Counts for "-o -" too: two files are not joined on standard output by a conversion.
  if (!o.output.empty() && o.files.size() > 1) return "-o takes one FILE; use -d DIR for several";
  if (converts && o.output.empty() && o.directory.empty() && o.files.size() > 1) return "several FILEs need -d DIR";
  // The gallery may take --force alone, since its folder is already the place written to.
  if (o.force && o.output.empty() && o.directory.empty() && !gallery) return "--force needs -o or -d";
  if (o.keepExt && o.directory.empty()) return "--keep-ext goes with -d";
  if (o.json && o.mode != BatchOptions::kInfo) return "--json goes with --info";
  if (o.jsonLines && o.mode != BatchOptions::kInfo) return "--json-lines goes with --info";
  if (o.json && o.jsonLines) return "--json and --json-lines exclude each other";
  if (o.header && o.mode != BatchOptions::kInfo) return "--header goes with --info";
  if (o.header && (o.json || o.jsonLines)) return "--header heads the tab-separated lines, not JSON";
  if (o.bytes && o.mode != BatchOptions::kInfo) return "--bytes goes with --info";
  if (o.colourGiven && o.mode != BatchOptions::kCat) return "--color goes with --cat";
  if (o.utf8 && o.mode != BatchOptions::kAscii)
    return "--utf8 goes with --ascii or --to text (--cat writes UTF-8 already)";
  if (o.dryRun && o.mode != BatchOptions::kFix) return "--dry-run goes with --fix";
  if (o.blink != BlinkMode::kTerminal && o.mode != BatchOptions::kCat && !pictures)
    return "--blink goes with --cat, --png, --gif, --html or --gallery";
  if (!o.font.empty() && !pixels) return "--font goes with --png, --gif or --gallery";
  if (o.letterSpacing != 0 && !pixels) return "--letter-spacing goes with --png, --gif or --gallery";
  if (o.aspect != BatchOptions::kFileAspect && !pixels) return "--aspect goes with --png, --gif or --gallery";
  // Compared with the default, so "--scale 1" passes in any mode; only a scale that changes
  // something is refused.
  if (o.scale != 1 && !pixels) return "--scale goes with --png, --gif or --gallery";
  // A GIF is one picture of its own size, at most 65,535 pixels a side.
  if (o.thumbnail != 0 && gif) return "--thumbnail makes a PNG; not with --gif (use --png --thumbnail)";
  // Stands before the general --pages test below, which would also catch a GIF but without giving
  // the reason.
  if (o.pages && gif) return "--pages splits a PNG; a GIF is one picture, at most 65,535 pixels high";
  if (o.thumbnail != 0 && !pngs) return "--thumbnail goes with --png or --gallery";
  // The gallery may have both; a plain --png may not.
  if (o.scale != 1 && o.thumbnail != 0 && !gallery)
    return "--scale and --thumbnail exclude each other (a thumbnail is scaled down from the picture's own size)";
  if (o.pages && o.mode != BatchOptions::kPng) return "--pages goes with --png";
  // Page names are made from an output name, and "-" has none to number. A -d DIR is enough, as it
  // names outputs after their inputs.
  if (o.pages && (o.output.empty() || o.output == "-") && o.directory.empty())
    return "--pages writes files NAME-1.png, NAME-2.png...: give -o OUT or -d DIR";
  if (o.noSauceHints && o.mode != BatchOptions::kCat && !pictures)
    return "--no-sauce-hints goes with --cat, --png, --gif, --html or --gallery";
  if (o.viewLayout && o.mode != BatchOptions::kCat && !pictures)
    return "--layout goes with --cat, --png, --gif, --html or --gallery";
  if (o.baud != 0 && !gif && o.mode != BatchOptions::kCat) return "--baud goes with --gif or --cat";
  // A modem's caller saw the file as a terminal draws it, not in the view's own layout.
  if (o.baud != 0 && o.viewLayout)
    return "--baud plays a file as a caller's terminal showed it, not with --layout=view";
  if ((o.lossy || o.noSauce) && !conversion) return "--lossy and --no-sauce go with --to, --ansi or --ascii";
  if (o.macrosGiven && !conversion) return "--macros goes with --to, --ansi or --ascii";
  if (!o.macroValues.empty() && (o.mode == BatchOptions::kInfo || o.mode == BatchOptions::kFix))
    return "--macro goes with the modes that show macros: --cat, --png, --gif, --html, --gallery and the conversions";
  // The macro mode starts as kKeep, so --macro with a conversion needs --macros=expand spelled
  // out. --cat and the pictures take --macro without it.
  if (!o.macroValues.empty() && conversion && o.macros != MacroMode::kExpand)
    return "--macro gives values that a conversion shows only with --macros=expand";
  return "";
}

// The mode an option chooses, if it is a mode's.
std::optional<BatchOptions::Mode> ModeOf(Opt id) {
  // Used by WantsBatch to tell a batch run and by Take to set the mode. A new mode option needs a
  // case here, or WantsBatch will not count it.
  switch (id) {
    case Opt::kAnsi: return BatchOptions::kAnsi;
    case Opt::kAscii: return BatchOptions::kAscii;
    case Opt::kCat: return BatchOptions::kCat;
    case Opt::kInfo: return BatchOptions::kInfo;
    case Opt::kFix:
    case Opt::kSauceSet: return BatchOptions::kFix;
    case Opt::kPng: return BatchOptions::kPng;
    case Opt::kHtml: return BatchOptions::kHtml;
    case Opt::kGif: return BatchOptions::kGif;
    case Opt::kGallery: return BatchOptions::kGallery;
    case Opt::kTo: return BatchOptions::kTo;  // or kAnsi or kAscii, by its value
    default: return std::nullopt;
  }
}

// Repeating a mode is fine, a second one is not. "--to text --ascii" passes because both end as
// kAscii, while "--ansi --ascii" fails.
std::string SetMode(BatchOptions& o, BatchOptions::Mode m) {
  if (o.mode != BatchOptions::kNone && o.mode != m) return "only one mode at a time";
  o.mode = m;
  return "";
}

// What one option of the command line does to `o`; the usage error, or empty.
std::string Take(BatchOptions& o, const GivenOption& g, bool& sauceSet) {
  const std::string& value = g.value;
  switch (g.id) {
    case Opt::kOperand: o.files.push_back(value); return "";
    // The command line reader's own complaint arrives as the value and is passed on as the error.
    case Opt::kError: return value;
    case Opt::kHelp: o.help = true; return "";
    case Opt::kVersion: return "--version goes without a mode";
    case Opt::kNoMouse: return "";  // the view's, harmless here
    case Opt::kMono: o.mono = true; return "";
    case Opt::kAnsi:
    case Opt::kAscii:
    case Opt::kCat:
    case Opt::kInfo:
    case Opt::kPng:
    case Opt::kHtml:
    // The dereference relies on ModeOf having a case for each option grouped here.
    case Opt::kGif: return SetMode(o, *ModeOf(g.id));
    case Opt::kFix: {
      const auto fix = std::find_if(kFixes.begin(), kFixes.end(), [&](const auto& f) { return f.first == value; });
      if (fix == kFixes.end())
        return "unknown repair '" + value + "' (add-eof, remove-eof, insert-crlf, remove-crlf, crlf, sauce)";
      // SetMode cannot catch this clash, since --sauce-set and --fix share the mode kFix; hence
      // the separate flag.
      if (sauceSet) return "--sauce-set goes without --fix";
      if (std::string error = SetMode(o, BatchOptions::kFix); !error.empty()) return error;
      o.fix = fix->second;
      return "";
    }
    case Opt::kSauceSet:
      // A second --sauce-set finds kSauceSet already chosen and passes, so fields gather in
      // sauceEdit over several options. The mode is tested first because `fix` holds kAddEof even
      // when no --fix was given.
      if (o.mode == BatchOptions::kFix && o.fix != BatchOptions::kSauceSet) return "--sauce-set goes without --fix";
      if (std::string error = SetMode(o, BatchOptions::kFix); !error.empty()) return error;
      if (std::string error = TakeSauceField(value, o.sauceEdit); !error.empty()) return error;
      o.fix = BatchOptions::kSauceSet;
      sauceSet = true;
      return "";
    case Opt::kGallery: o.gallery = value; return SetMode(o, BatchOptions::kGallery);
    case Opt::kTo: {
      const DialectInfo* d = DialectNamed(value);
      // A dialect can be known and yet not writable. The names offered in the message come from
      // the registry, so they follow it without a change here.
      if (d == nullptr || !CanEncode(d->dialect)) {
        std::string names;
        for (const DialectInfo& each : Dialects())
          if (CanEncode(each.dialect)) names += (names.empty() ? "" : ", ") + std::string(each.name);
        return "cannot write '" + value + "' (" + names + ")";
      }
      o.to = d->dialect;
      // ANSI and text become the modes of --ansi and --ascii, so Check treats both spellings
      // alike: --utf8 works with "--to text" just as with --ascii.
      return SetMode(o, d->dialect == Dialect::kAnsi   ? BatchOptions::kAnsi
                        : d->dialect == Dialect::kText ? BatchOptions::kAscii
                                                       : BatchOptions::kTo);
    }
    case Opt::kFrom: {
      // Unlike --to, reading does not ask for CanEncode, and the message lists every registered
      // dialect.
      const DialectInfo* d = DialectNamed(value);
      if (d == nullptr) {
        std::string names;
        for (const DialectInfo& each : Dialects()) names += (names.empty() ? "" : ", ") + std::string(each.name);
        return "unknown dialect '" + value + "' (" + names + ")";
      }
      o.from = d->dialect;
      return "";
    }
    case Opt::kBlink: {
      const std::optional<BlinkMode> blink = BlinkModeNamed(value);
      if (!blink) return "unknown blink mode '" + value + "' (terminal, soft, ice)";
      o.blink = *blink;
      // Kept apart from the value, because a value equal to the default would not show that the
      // option was given.
      o.blinkGiven = true;
      return "";
    }
    case Opt::kMacros: {
      const std::optional<MacroMode> macros = MacroModeNamed(value);
      if (!macros) return "unknown macro handling '" + value + "' (keep, expand, strip)";
      o.macros = *macros;
      o.macrosGiven = true;
      return "";
    }
    case Opt::kMacro:
      if (const std::string error = TakeMacroValue(value, o.macroValues); !error.empty()) return "--macro: " + error;
      return "";
    case Opt::kBaud: {
      const std::optional<int> baud = BaudNamed(value);
      if (!baud) return "--baud takes " + BaudRange() + " bits a second, not '" + value + "'";
      o.baud = *baud;
      return "";
    }
    case Opt::kNoSauceHints: o.noSauceHints = true; return "";
    case Opt::kLossy: o.lossy = true; return "";
    case Opt::kNoSauce: o.noSauce = true; return "";
    case Opt::kUtf8: o.utf8 = true; return "";
    case Opt::kColor:
      if (value != "always" && value != "never" && value != "auto")
        return "--color takes always, never or auto, not '" + value + "'";
      // Other words were refused above, so the last branch can only be "auto".
      o.colour = value == "always"  ? BatchOptions::kAlways
                 : value == "never" ? BatchOptions::kNever
                                    : BatchOptions::kAuto;
      o.colourGiven = true;
      return "";
    case Opt::kOutput: o.output = value; return "";
    case Opt::kDirectory: o.directory = value; return "";
    case Opt::kKeepExt: o.keepExt = true; return "";
    case Opt::kForce: o.force = true; return "";
    case Opt::kJson: o.json = true; return "";
    case Opt::kJsonLines: o.jsonLines = true; return "";
    case Opt::kHeader: o.header = true; return "";
    case Opt::kBytes: o.bytes = true; return "";
    case Opt::kDryRun: o.dryRun = true; return "";
    case Opt::kLayout:
      if (value != "view" && value != "terminal") return "unknown layout '" + value + "' (terminal, view)";
      o.viewLayout = value == "view";
      return "";
    case Opt::kFont: o.font = value; return "";
    case Opt::kLetterSpacing:
      if (value != "8" && value != "9") return "unknown letter spacing '" + value + "' (8, 9)";
      o.letterSpacing = value[0] - '0';
      return "";
    case Opt::kAspect:
      if (value != "square" && value != "legacy") return "unknown aspect '" + value + "' (square, legacy)";
      o.aspect = value == "square" ? BatchOptions::kSquare : BatchOptions::kLegacy;
      return "";
    case Opt::kScale: {
      const std::optional<int> scale = NumberIn(value, 1, 8);
      if (!scale) return "unknown scale '" + value + "' (1 to 8)";
      o.scale = *scale;
      return "";
    }
    case Opt::kThumbnail: {
      const std::optional<int> width = NumberIn(value, 1, kMostThumbnail);
      // The 4096 in the message is written by hand and has to change together with kMostThumbnail.
      if (!width) return "unknown thumbnail width '" + value + "' (1 to 4096 pixels)";
      o.thumbnail = *width;
      return "";
    }
    case Opt::kPages: o.pages = true; return "";
    case Opt::kJobs: {
      const std::optional<int> jobs = NumberIn(value, 1, kMostJobs);
      if (!jobs) return g.name + " takes a number of processes from 1 to " + std::to_string(kMostJobs);
      o.jobs = *jobs;
      return "";
    }
  }
  // Each case above returns, so this is reached only by an option without a case, which is then
  // ignored without an error.
  return "";
}

// Names that are standard output wherever it goes.
bool AlwaysStandardOutput(const std::string& path) {
  // Compares the spelling alone and looks at no file. Other paths are left to the caller's
  // isStandardOutput.
  return path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

}  // namespace

bool WantsBatch(const std::vector<std::string>& args) {
  // A mode option counts wherever it stands. --help or a reading error alone does not make a batch
  // run, as ModeOf has no mode for them.
  const std::vector<GivenOption> given = ReadCommandLine(args);
  return std::any_of(given.begin(), given.end(), [](const GivenOption& g) { return ModeOf(g.id).has_value(); });
}

BatchOptions ParseBatchOptions(const std::vector<std::string>& args,
                               const std::function<bool(const std::string&)>& isStandardOutput) {
  // After an error in Take the struct comes back partly filled and unchecked, so `error` must be
  // looked at before the other fields.
  BatchOptions o;
  bool sauceSet = false;
  for (const GivenOption& g : ReadCommandLine(args))
    if (std::string error = Take(o, g, sauceSet); !error.empty()) return o.error = std::move(error), o;
  if (!o.output.empty() && o.output != "-" &&
      (AlwaysStandardOutput(o.output) || (isStandardOutput && isStandardOutput(o.output))))
    o.output = "-";
  // As cat does.
  if (o.mode == BatchOptions::kCat && o.files.empty()) o.files.push_back("-");
  // Help skips the checks, so --help works without a FILE or a mode. Check has to come last: it
  // tests for "-" as output, and it would refuse a --cat whose file list had not yet been given
  // its "-".
  if (!o.help) o.error = Check(o);
  return o;
}

}  // namespace tavix
