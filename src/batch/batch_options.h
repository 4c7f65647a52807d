#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialects/registry.h"
#include "text/macros.h"
#include "text/sauce_fields.h"
#include "text/sgr.h"

namespace tavix {

// The most processes -j shares a run's files among.
inline constexpr int kMostJobs = 256;

// The command line of a run without the full screen.
struct BatchOptions {
  enum Mode { kNone, kAnsi, kAscii, kCat, kInfo, kFix, kPng, kHtml, kTo, kGif, kGallery };
  enum Fix { kAddEof, kRemoveEof, kInsertCrLf, kRemoveCrLf, kLoneLfs, kSauce, kSauceSet };
  Mode mode = kNone;
  Fix fix = kAddEof;
  bool help = false;
  bool json = false;       // --json: --info as JSON, one array over several files
  bool jsonLines = false;  // --json-lines: --info as a JSON object a line
  bool header = false;     // --header: --info's tab-separated lines under a line of column names
  bool bytes = false;      // --bytes: --info's sizes without thousands separators
  bool dryRun = false;
  bool force = false;
  bool keepExt = false;  // --keep-ext: -d names outputs after the whole input name
  bool mono = false;
  enum Colour { kAlways, kNever, kAuto };
  Colour colour = kAlways;  // --color: --cat's colours, or (never) its plain text
  bool colourGiven = false;
  bool utf8 = false;                       // --utf8: --ascii's text in UTF-8 instead of code page 437
  BlinkMode blink = BlinkMode::kTerminal;  // --blink, for --cat and the pictures
  bool blinkGiven = false;                 // --blink was given: it wins over a file's iCE flag
  std::optional<Dialect> from;             // --from: the dialect every FILE is read in
  bool viewLayout = false;                 // --layout=view: PCBoard lines as the view lays them out
  Dialect to = Dialect::kAnsi;             // --to: what kTo writes (--to ansi and text are kAnsi, kAscii)
  bool lossy = false;                      // --lossy: write the nearest form of what a dialect cannot hold
  bool noSauce = false;                    // --no-sauce: conversions without a SAUCE record
  MacroMode macros = MacroMode::kKeep;     // --macros: what the conversions make of PCBoard's macros
  bool macrosGiven = false;
  MacroValues macroValues;  // --macro NAME=VALUE: what they show instead
  std::string font;         // --font: the console font of --png, when not the default
  int letterSpacing = 0;    // --letter-spacing: 8 or 9 pixels, 0 for what the file asks
  enum Aspect { kFileAspect, kSquare, kLegacy };
  Aspect aspect = kFileAspect;  // --aspect: square pixels or a legacy screen's, over the file's wish
  bool noSauceHints = false;    // --no-sauce-hints: drawn as if no file had a SAUCE record
  int jobs = 1;                 // -j: the processes that share the files
  int baud = 0;                 // --baud: --gif and --cat play a file as it came at this modem speed
  SauceEdit sauceEdit;          // --sauce-set: the fields a record gets (the kSauceSet repair)
  int scale = 1;                // --scale: each pixel of a PNG or GIF a block of scale x scale
  int thumbnail = 0;            // --thumbnail: a PNG this many pixels wide, 0 for the picture's own
  bool pages = false;           // --pages: a PNG too tall for most readers written as pages
  std::string gallery;          // --gallery: the folder of the site
  std::string output;           // -o: the one output file
  std::string directory;        // -d: outputs named after their inputs
  std::vector<std::string> files;
  std::string error;  // a usage error, when not empty
};

// The widest --thumbnail.
inline constexpr int kMostThumbnail = 4096;

// Whether the arguments ask for a batch mode, so the full screen is not started.
bool WantsBatch(const std::vector<std::string>& args);

// `isStandardOutput` tells whether a path given to -o is standard output (beside /dev/stdout,
// /dev/fd/1 and /proc/self/fd/1, which always are); such an output is taken as "-o -".
BatchOptions ParseBatchOptions(const std::vector<std::string>& args,
                               const std::function<bool(const std::string&)>& isStandardOutput = {});

}  // namespace tavix
