#pragma once
#include <span>
#include <string>
#include <vector>

namespace tavix {

// Every option of the command line, the view's and the batch modes' in one table, so that an
// abbreviation means the same in every mode and the modes can be told apart before either
// reads the rest.
enum class Opt {
  kOperand,  // no option: a FILE, FILESPEC or switch
  kError,    // what getopt refused; its words in the value
  kHelp,
  kVersion,
  kMono,
  kNoMouse,
  kBlink,
  kFrom,
  kBaud,
  kNoSauceHints,
  kAnsi,
  kAscii,
  kTo,
  kCat,
  kInfo,
  kFix,
  kSauceSet,
  kPng,
  kHtml,
  kGif,
  kGallery,
  kLossy,
  kNoSauce,
  kUtf8,
  kColor,
  kOutput,
  kDirectory,
  kKeepExt,
  kForce,
  kJson,
  kJsonLines,
  kHeader,
  kBytes,
  kDryRun,
  kLayout,
  kFont,
  kLetterSpacing,
  kAspect,
  kScale,
  kThumbnail,
  kPages,
  kJobs,
  kMacros,
  kMacro,
};

struct OptionSpec {
  const char* name;  // the long name, without "--"
  char letter;       // the short one, or 0
  bool takesValue;
  Opt id;
};

// A row here is all getopt needs; what an option does is the business of the mode that reads it.
inline constexpr OptionSpec kOptionTable[] = {
    {"help", 'h', false, Opt::kHelp},
    {"version", 0, false, Opt::kVersion},
    {"mono", 'm', false, Opt::kMono},
    {"no-mouse", 0, false, Opt::kNoMouse},
    {"blink", 0, true, Opt::kBlink},
    {"from", 0, true, Opt::kFrom},
    {"baud", 0, true, Opt::kBaud},
    {"no-sauce-hints", 0, false, Opt::kNoSauceHints},
    {"ansi", 0, false, Opt::kAnsi},
    {"ascii", 0, false, Opt::kAscii},
    {"to", 0, true, Opt::kTo},
    {"cat", 0, false, Opt::kCat},
    {"info", 0, false, Opt::kInfo},
    {"fix", 0, true, Opt::kFix},
    {"sauce-set", 0, true, Opt::kSauceSet},
    {"png", 0, false, Opt::kPng},
    {"html", 0, false, Opt::kHtml},
    {"gif", 0, false, Opt::kGif},
    {"gallery", 0, true, Opt::kGallery},
    {"lossy", 0, false, Opt::kLossy},
    {"no-sauce", 0, false, Opt::kNoSauce},
    {"utf8", 0, false, Opt::kUtf8},
    {"color", 0, true, Opt::kColor},
    {"output", 'o', true, Opt::kOutput},
    {"directory", 'd', true, Opt::kDirectory},
    {"keep-ext", 0, false, Opt::kKeepExt},
    {"force", 'f', false, Opt::kForce},
    {"json", 0, false, Opt::kJson},
    {"json-lines", 0, false, Opt::kJsonLines},
    {"header", 0, false, Opt::kHeader},
    {"bytes", 0, false, Opt::kBytes},
    {"dry-run", 'n', false, Opt::kDryRun},
    {"layout", 0, true, Opt::kLayout},
    {"font", 0, true, Opt::kFont},
    {"letter-spacing", 0, true, Opt::kLetterSpacing},
    {"aspect", 0, true, Opt::kAspect},
    {"scale", 0, true, Opt::kScale},
    {"thumbnail", 0, true, Opt::kThumbnail},
    {"pages", 0, false, Opt::kPages},
    {"jobs", 'j', true, Opt::kJobs},
    {"macros", 0, true, Opt::kMacros},
    {"macro", 0, true, Opt::kMacro},
};

// One thing the command line gave, in the order given.
struct GivenOption {
  Opt id = Opt::kOperand;
  std::string value;  // the option's value, the operand itself, or the error's words
  std::string name;   // how messages name the option: "-o" or "--output", as it was given
};

// The arguments (without the program name) read by getopt_long as GNU tools read theirs:
// bundled short options (-mf), attached values (-oOUT, --output=OUT), unambiguous
// abbreviations (--out), "--" ending the options, and options after operands. A wrong option
// is an error item in its place, with the reading going on after it, so that whoever looks
// for a mode finds it anywhere; a value of "" is refused as a missing one.
std::vector<GivenOption> ReadCommandLine(const std::vector<std::string>& args,
                                         std::span<const OptionSpec> table = kOptionTable);

}  // namespace tavix
