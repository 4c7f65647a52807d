#include "batch/batch_options.h"

#include "dialects/encoder.h"
#include "document/build_up.h"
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

constexpr std::array<std::pair<std::string_view, BatchOptions::Mode>, 8> kModes = {{
    {"--ansi", BatchOptions::kAnsi},
    {"--ascii", BatchOptions::kAscii},
    {"--cat", BatchOptions::kCat},
    {"--info", BatchOptions::kInfo},
    {"--fix", BatchOptions::kFix},
    {"--png", BatchOptions::kPng},
    {"--html", BatchOptions::kHtml},
    {"--gif", BatchOptions::kGif},
}};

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
  const std::size_t eq = arg.find('=');
  const std::string field(arg.substr(0, eq)), value(eq == std::string_view::npos ? "" : arg.substr(eq + 1));
  if (eq == std::string_view::npos) return "--sauce-set takes FIELD=VALUE";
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
    if (date.size() == 10 && date[4] == '-' && date[7] == '-')
      date = date.substr(0, 4) + date.substr(5, 2) + date.substr(8);
    if (!date.empty() && !IsSauceDate(date)) return "--sauce-set date: '" + value + "' is not a date (YYYY-MM-DD)";
    edit.date = date;
    return "";
  }
  if (field == "width") {
    int width = 0;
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

// "--fix=x" and "--fix" "x" both give the name and the value.
bool SplitValue(const std::string& arg, std::string& name, std::string& value) {
  const std::size_t eq = arg.find('=');
  if (arg.rfind("--", 0) != 0 || eq == std::string::npos) return false;
  name = arg.substr(0, eq);
  value = arg.substr(eq + 1);
  return true;
}

bool TakesValue(std::string_view name) {
  return name == "--fix" || name == "-o" || name == "--output" || name == "-d" || name == "--directory" ||
         name == "--blink" || name == "--font" || name == "--from" || name == "--layout" || name == "--to" ||
         name == "--letter-spacing" || name == "--aspect" || name == "-j" || name == "--jobs" || name == "--scale" ||
         name == "--thumbnail" || name == "--gallery" || name == "--sauce-set" || name == "--baud" ||
         name == "--macros" || name == "--macro";
}

// A whole number from `least` to `most`, or none.
std::optional<int> NumberIn(const std::string& text, int least, int most) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int n = std::stoi(text);
  if (n < least || n > most) return std::nullopt;
  return n;
}

std::string Check(const BatchOptions& o) {
  const bool gallery = o.mode == BatchOptions::kGallery;
  const bool gif = o.mode == BatchOptions::kGif;
  const bool pngs = o.mode == BatchOptions::kPng || gallery;
  const bool pixels = pngs || gif;
  const bool pictures = pixels || o.mode == BatchOptions::kHtml;
  const bool conversion =
      o.mode == BatchOptions::kAnsi || o.mode == BatchOptions::kAscii || o.mode == BatchOptions::kTo;
  const bool converts = conversion || (pictures && !gallery);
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
  if (!o.output.empty() && o.files.size() > 1) return "-o takes one FILE; use -d DIR for several";
  if (converts && o.output.empty() && o.directory.empty() && o.files.size() > 1) return "several FILEs need -d DIR";
  if (o.force && o.output.empty() && o.directory.empty() && !gallery) return "--force needs -o or -d";
  if (o.keepExt && o.directory.empty()) return "--keep-ext goes with -d";
  if (o.json && o.mode != BatchOptions::kInfo) return "--json goes with --info";
  if (o.dryRun && o.mode != BatchOptions::kFix) return "--dry-run goes with --fix";
  if (o.blink != BlinkMode::kTerminal && o.mode != BatchOptions::kCat && !pictures)
    return "--blink goes with --cat, --png, --gif, --html or --gallery";
  if (!o.font.empty() && !pixels) return "--font goes with --png, --gif or --gallery";
  if (o.letterSpacing != 0 && !pixels) return "--letter-spacing goes with --png, --gif or --gallery";
  if (o.aspect != BatchOptions::kFileAspect && !pixels) return "--aspect goes with --png, --gif or --gallery";
  if (o.scale != 1 && !pixels) return "--scale goes with --png, --gif or --gallery";
  // A GIF is one picture of its own size, at most 65,535 pixels a side.
  if (o.thumbnail != 0 && gif) return "--thumbnail makes a PNG; not with --gif (use --png --thumbnail)";
  if (o.pages && gif) return "--pages splits a PNG; a GIF is one picture, at most 65,535 pixels high";
  if (o.thumbnail != 0 && !pngs) return "--thumbnail goes with --png or --gallery";
  if (o.scale != 1 && o.thumbnail != 0 && !gallery)
    return "--scale and --thumbnail exclude each other (a thumbnail is scaled down from the picture's own size)";
  if (o.pages && o.mode != BatchOptions::kPng) return "--pages goes with --png";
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
  if (!o.macroValues.empty() && conversion && o.macros != MacroMode::kExpand)
    return "--macro gives values that a conversion shows only with --macros=expand";
  return "";
}

}  // namespace

bool WantsBatch(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;
    std::string name = a, value;
    SplitValue(a, name, value);
    if (name == "--to" || name == "--sauce-set" || name == "--gallery") return true;
    for (const auto& [mode, _] : kModes)
      if (name == mode) return true;
  }
  return false;
}

BatchOptions ParseBatchOptions(const std::vector<std::string>& args) {
  BatchOptions o;
  bool optionsDone = false;
  bool sauceSet = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      o.files.push_back(a);
      continue;
    }
    std::string name = a, value;
    bool haveValue = SplitValue(a, name, value);
    if (TakesValue(name) && !haveValue) {
      if (i + 1 == args.size()) return o.error = name + " needs a value", o;
      value = args[++i];
      haveValue = true;
    } else if (haveValue && !TakesValue(name)) {
      return o.error = "option '" + name + "' takes no value", o;
    }
    bool known = true;
    if (name == "--")
      optionsDone = true;
    else if (name == "-h" || name == "--help")
      o.help = true;
    else if (name == "--json")
      o.json = true;
    else if (name == "--dry-run" || name == "-n")
      o.dryRun = true;
    else if (name == "--force" || name == "-f")
      o.force = true;
    else if (name == "--keep-ext")
      o.keepExt = true;
    else if (name == "--lossy")
      o.lossy = true;
    else if (name == "--no-sauce")
      o.noSauce = true;
    else if (name == "-m" || name == "--mono")
      o.mono = true;
    else if (name == "--no-mouse") {
    } else if (name == "-o" || name == "--output")
      o.output = value;
    else if (name == "-d" || name == "--directory")
      o.directory = value;
    else if (name == "--font")
      o.font = value;
    else if (name == "--no-sauce-hints")
      o.noSauceHints = true;
    else
      known = false;
    for (const auto& [mode, m] : kModes) {
      if (name != mode) continue;
      if (o.mode != BatchOptions::kNone && o.mode != m) return o.error = "only one mode at a time", o;
      o.mode = m;
      known = true;
    }
    if (name == "--fix") {
      known = false;
      for (const auto& [fix, f] : kFixes)
        if (value == fix) o.fix = f, known = true;
      if (!known)
        return o.error = "unknown repair '" + value + "' (add-eof, remove-eof, insert-crlf, remove-crlf, crlf, sauce)",
               o;
      if (sauceSet) return o.error = "--sauce-set goes without --fix", o;
    }
    if (name == "--sauce-set") {
      if (o.mode == BatchOptions::kFix && o.fix != BatchOptions::kSauceSet)
        return o.error = "--sauce-set goes without --fix", o;
      if (o.mode != BatchOptions::kNone && o.mode != BatchOptions::kFix) return o.error = "only one mode at a time", o;
      if (const std::string error = TakeSauceField(value, o.sauceEdit); !error.empty()) return o.error = error, o;
      o.mode = BatchOptions::kFix;
      o.fix = BatchOptions::kSauceSet;
      sauceSet = known = true;
    }
    if (name == "--from") {
      const DialectInfo* d = DialectNamed(value);
      if (d == nullptr) {
        std::string names;
        for (const DialectInfo& each : Dialects()) names += (names.empty() ? "" : ", ") + std::string(each.name);
        return o.error = "unknown dialect '" + value + "' (" + names + ")", o;
      }
      o.from = d->dialect;
      known = true;
    }
    if (name == "--to") {
      const DialectInfo* d = DialectNamed(value);
      if (d == nullptr || !CanEncode(d->dialect)) {
        std::string names;
        for (const DialectInfo& each : Dialects())
          if (CanEncode(each.dialect)) names += (names.empty() ? "" : ", ") + std::string(each.name);
        return o.error = "cannot write '" + value + "' (" + names + ")", o;
      }
      const BatchOptions::Mode m = d->dialect == Dialect::kAnsi   ? BatchOptions::kAnsi
                                   : d->dialect == Dialect::kText ? BatchOptions::kAscii
                                                                  : BatchOptions::kTo;
      if (o.mode != BatchOptions::kNone && o.mode != m) return o.error = "only one mode at a time", o;
      o.mode = m;
      o.to = d->dialect;
      known = true;
    }
    if (name == "--layout") {
      if (value != "view" && value != "terminal") return o.error = "unknown layout '" + value + "' (terminal, view)", o;
      o.viewLayout = value == "view";
      known = true;
    }
    if (name == "--blink") {
      const std::optional<BlinkMode> blink = BlinkModeNamed(value);
      if (!blink) return o.error = "unknown blink mode '" + value + "' (terminal, soft, ice)", o;
      o.blink = *blink;
      o.blinkGiven = true;
      known = true;
    }
    if (name == "--letter-spacing") {
      if (value != "8" && value != "9") return o.error = "unknown letter spacing '" + value + "' (8, 9)", o;
      o.letterSpacing = value[0] - '0';
      known = true;
    }
    if (name == "-j" || name == "--jobs") {
      const bool digits =
          !value.empty() && value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || std::stoi(value) < 1 || std::stoi(value) > kMostJobs)
        return o.error = name + " takes a number of processes from 1 to " + std::to_string(kMostJobs), o;
      o.jobs = std::stoi(value);
      known = true;
    }
    if (name == "--scale") {
      const std::optional<int> scale = NumberIn(value, 1, 8);
      if (!scale) return o.error = "unknown scale '" + value + "' (1 to 8)", o;
      o.scale = *scale;
      known = true;
    }
    if (name == "--thumbnail") {
      const std::optional<int> width = NumberIn(value, 1, kMostThumbnail);
      if (!width) return o.error = "unknown thumbnail width '" + value + "' (1 to 4096 pixels)", o;
      o.thumbnail = *width;
      known = true;
    }
    if (name == "--pages") {
      o.pages = true;
      known = true;
    }
    if (name == "--gallery") {
      if (o.mode != BatchOptions::kNone && o.mode != BatchOptions::kGallery)
        return o.error = "only one mode at a time", o;
      o.mode = BatchOptions::kGallery;
      o.gallery = value;
      known = true;
    }
    if (name == "--aspect") {
      if (value != "square" && value != "legacy") return o.error = "unknown aspect '" + value + "' (square, legacy)", o;
      o.aspect = value == "square" ? BatchOptions::kSquare : BatchOptions::kLegacy;
      known = true;
    }
    if (name == "--macros") {
      const std::optional<MacroMode> macros = MacroModeNamed(value);
      if (!macros) return o.error = "unknown macro handling '" + value + "' (keep, expand, strip)", o;
      o.macros = *macros;
      o.macrosGiven = known = true;
    }
    if (name == "--macro") {
      if (const std::string error = TakeMacroValue(value, o.macroValues); !error.empty())
        return o.error = "--macro: " + error, o;
      known = true;
    }
    if (name == "--baud") {
      const std::optional<int> baud = BaudNamed(value);
      if (!baud) return o.error = "--baud takes " + BaudRange() + " bits a second, not '" + value + "'", o;
      o.baud = *baud;
      known = true;
    }
    if (!known) return o.error = "unknown option '" + a + "'", o;
    if (TakesValue(name) && value.empty()) return o.error = name + " needs a value", o;
  }
  if (!o.help) o.error = Check(o);
  return o;
}

}  // namespace tavix
