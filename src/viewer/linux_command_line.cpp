#include "viewer/linux_command_line.h"

#include "document/build_up.h"
#include "document/command_options.h"
#include "viewer/command_tail.h"

namespace tavix {
namespace {

// An argument as a message may show it: control characters, C1 ones in UTF-8 too, as "?".
std::string Shown(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (c < 32 || c == 127 || c1) {
      out += '?';
      i += c1;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string DialectNames() {
  std::string names;
  for (const DialectInfo& d : Dialects()) names += (names.empty() ? "" : ", ") + std::string(d.name);
  return names;
}

std::string UnixPathToDos(std::string_view path) {
  const bool dosForm = path.find('\\') != std::string_view::npos ||
                       (path.size() >= 2 && path[1] == ':' && ((path[0] | 32) >= 'a' && (path[0] | 32) <= 'z'));
  std::string out(path);
  if (dosForm) return out;
  for (char& c : out)
    if (c == '/') c = '\\';
  if (!out.empty() && out[0] == '\\') out = "C:" + out;
  return out;
}

LinuxCommandLine ParseLinuxCommandLine(const std::vector<std::string>& args,
                                       const std::function<bool(const std::string&)>& pathExists,
                                       const DosSpelling& spelling) {
  LinuxCommandLine cl;
  std::string spec;
  bool haveSpec = false;
  std::string option;
  const auto refuse = [&](std::string error) {
    cl.action = LinuxCommandLine::kUsageError;
    cl.error = std::move(error);
    return cl;
  };
  for (const GivenOption& g : ReadCommandLine(args)) {
    const std::string& value = g.value;
    switch (g.id) {
      case Opt::kOperand: break;
      case Opt::kError: return refuse(g.value);
      case Opt::kHelp: cl.action = LinuxCommandLine::kHelp; continue;
      case Opt::kVersion:
        if (cl.action == LinuxCommandLine::kRun) cl.action = LinuxCommandLine::kVersion;
        continue;
      case Opt::kMono: option = "/M"; continue;
      case Opt::kNoMouse: cl.noMouse = true; continue;
      case Opt::kNoSauceHints: cl.sauceHints = false; continue;
      case Opt::kBlink:
        if (const std::optional<BlinkMode> blink = BlinkModeNamed(value)) {
          cl.blink = *blink;
          cl.blinkGiven = true;
          continue;
        }
        return refuse("unknown blink mode '" + Shown(value) + "' (terminal, soft, ice)");
      case Opt::kFrom:
        if (const DialectInfo* d = DialectNamed(value)) {
          cl.from = d->dialect;
          continue;
        }
        return refuse("unknown dialect '" + Shown(value) + "' (" + DialectNames() + ")");
      case Opt::kBaud:
        if (const std::optional<int> baud = BaudNamed(value)) {
          cl.baud = *baud;
          continue;
        }
        return refuse("--baud takes " + BaudRange() + " bits a second, not '" + Shown(value) + "'");
      case Opt::kMacro:
        if (const std::string error = TakeMacroValue(value, cl.macroValues); !error.empty())
          return refuse("--macro: " + Shown(error));
        continue;
      default: return refuse(g.name + " needs a mode");  // one of the modes' own
    }
    const std::string& a = value;
    if (a.size() > 1 && a[0] == '/' && !pathExists(a)) {
      if (option.empty()) option = a;  // the DOS switch, /M
      continue;
    }
    cl.files.push_back(a);
    std::string path = UnixPathToDos(a);
    if (spelling) {
      const std::string typed = ReadCommandTail(path).fileSpec;
      const std::optional<std::string> dos = spelling(a, typed);
      if (!dos) return refuse("no DOS name reaches '" + Shown(a) + "' without reaching another file");
      if (*dos != typed) path = *dos;
    }
    if (haveSpec) {
      cl.more.push_back(path);
    } else {
      spec = path;
      haveSpec = true;
    }
  }
  cl.tail = spec;
  if (!option.empty()) cl.tail += (spec.empty() ? "" : " ") + option;
  return cl;
}

std::string UsageText() {
  return "Usage: tavix [-m] [--no-mouse] [--blink=MODE] [--from=DIALECT] [--baud=N]\n"
         "             [--no-sauce-hints] [--macro NAME=VALUE]... [FILESPEC | FILE...] [/M]\n"
         "       tavix --ansi|--ascii|--to=DIALECT [--lossy] [--no-sauce] [--macros=HOW]\n"
         "             FILE [-o OUT]\n"
         "       tavix --ascii|--to=text --utf8 FILE [-o OUT]\n"
         "       tavix --ansi|--ascii|--to=DIALECT FILE... -d DIR [--keep-ext] [--force]\n"
         "       tavix --cat [-m] [--color=WHEN] [--blink=MODE] [--layout=view|--baud=N]\n"
         "             [FILE...]\n"
         "       tavix --info [--json|--json-lines|--header] [--bytes] FILE...\n"
         "       tavix --fix ACTION [--dry-run] FILE...\n"
         "       tavix --sauce-set FIELD=VALUE... [--dry-run] FILE...\n"
         "       tavix --png|--html [--font FONT] [-m] [--blink=MODE] [SAUCE] FILE\n"
         "             [-o OUT]\n"
         "       tavix --png|--html [--font FONT] [-m] [--blink=MODE] [SAUCE] FILE...\n"
         "             -d DIR [--keep-ext]\n"
         "       tavix --gif [--baud=N] [--scale N] [--font FONT] [-m] [--blink=MODE]\n"
         "             [SAUCE] FILE... [-o OUT | -d DIR [--keep-ext]]\n"
         "       tavix --png [--scale N|--thumbnail W] [--pages] ... FILE -o OUT\n"
         "       tavix --gallery DIR [--thumbnail W] [--scale N] [--force] [--font FONT]\n"
         "             [-m] [--blink=MODE] [SAUCE] FILE...\n"
         "View a PCBoard display file in its colours, export it as ANSI or ASCII, in any\n"
         "BBS dialect or as a PNG or HTML picture, and mend its ending. FILESPEC may be a\n"
         "Unix path (gen/welcome), a DOS path (C:\\BBS\\*.PCB) or contain wildcards;\n"
         "without a single existing file a file dialog opens. Several FILEs are viewed in\n"
         "turn: ] and [ (or :n and :p) go to the next and the previous. In the view, /\n"
         "searches the text shown, n and N find it again forward and back, the mouse\n"
         "wheel scrolls and F1 is Quick Help. Any BBS dialect is read (a file of another\n"
         "dialect than PCBoard's, or with raw ANSI sequences, shows as a caller's\n"
         "terminal shows it; Left and Right scroll one wider than 80 columns).\n"
         "Files of any size open; a file whose lines all end with LF alone reads each LF\n"
         "as CR LF, and a SAUCE record (with its end-of-file mark and comments) is no\n"
         "text: not drawn, and kept by every export. Where standard output is no\n"
         "terminal, FILE is written as --cat writes it; where standard input is no\n"
         "terminal, it is viewed for no FILESPEC or for -, the keys read from /dev/tty.\n"
         "Short options may be bundled and given their values attached (-oOUT), long\n"
         "ones as --OPTION=VALUE and abbreviated where that is unambiguous; -- ends them.\n"
         "\n"
         "  -m, --mono, /M   show document text in mono\n"
         "  --no-mouse       do not use the mouse\n"
         "  --blink=MODE     how blinking text shows: terminal (the terminal's own blink,\n"
         "                   the default), soft (tavix blinks it, for terminals that do\n"
         "                   not) or ice (a bright background instead, for art drawn\n"
         "                   for iCE colours); also for --cat, --png and --html; given,\n"
         "                   it wins over a file's own iCE colours, which the view and\n"
         "                   the modes honour otherwise\n"
         "  --from=DIALECT   read every file in DIALECT: pcboard, ansi, avatar, wildcat,\n"
         "                   telegard, pipe, celerity, wwiv, ctrla, bin, xbin or text\n"
         "                   (every byte a glyph); otherwise a file's SAUCE type, else\n"
         "                   its content (a larger file's first 16 MiB), decides; also\n"
         "                   for the modes below\n"
         "  --baud=N         build each file up on the page as it came over a modem of N\n"
         "                   bits a second (300 to 115200); any key shows it whole\n"
         "  --macro NAME=VALUE  what a PCBoard macro shows: NAME DATAPHONE, HOMEPHONE,\n"
         "                   SYSDATE, LASTDATEON or SYSTIME (any case, with or without\n"
         "                   its @s), VALUE code page 437 text without @ or a control\n"
         "                   character, at most 79 characters; repeated for several;\n"
         "                   over the NAME=VALUE lines of ~/.config/tavix/macros\n"
         "                   ($XDG_CONFIG_HOME/tavix/macros; # starts a comment); also\n"
         "                   for --cat, the pictures and --macros=expand\n"
         "  -h, --help       show this help and exit\n"
         "  --version        show the version and exit\n"
         "\n"
         "Without the full screen (files of any size, in one pass; each FILE a Linux path\n"
         "opened as given, - standard input, and -o - or -o /dev/stdout standard output):\n"
         "  --ansi, --ascii  write each FILE as the A (ANSI) or T (ASCII) command does:\n"
         "                   colour codes as ANSI colours or removed, CR LF line ends;\n"
         "                   to standard output, to OUT (-o, --output), or into DIR\n"
         "                   (-d, --directory) as the base name with its extension\n"
         "                   replaced by .ANS or .ASC (upper case); two FILEs that\n"
         "                   would write one output stop the run before it writes; a\n"
         "                   file of another dialect is written as with --to ansi or\n"
         "                   --to text (text without --lossy: it is the characters\n"
         "                   alone)\n"
         "  --utf8           with --ascii (--to text): the text in UTF-8 instead of code\n"
         "                   page 437, as iconv -f CP437 turns it, without a SAUCE record\n"
         "  --to DIALECT     write each FILE's canvas, as --cat draws it, in DIALECT:\n"
         "                   pcboard, ansi, avatar, wildcat, telegard, pipe, ctrla, bin,\n"
         "                   xbin or text; exact (read back, the same cells), a code\n"
         "                   only where the colour changes, text that looks like a code\n"
         "                   kept as text; named .PCB, .ANS, .AVT, .BBS, .TG, .ASC,\n"
         "                   .MSG, .BIN, .XB or .ASC with -d; with a SAUCE record for\n"
         "                   its type, keeping the input's title, author, group, date\n"
         "                   and comments. What DIALECT cannot hold is said, at its\n"
         "                   first row and column, and nothing is written (exit 1)\n"
         "  --lossy          with --to: write the nearest form DIALECT holds instead\n"
         "  --no-sauce       with --to, --ansi, --ascii: write no SAUCE record; a loss\n"
         "                   where the output needs one to read back as it is (a width\n"
         "                   not its dialect's own, iCE colours)\n"
         "  --macros=HOW     with --to, --ansi, --ascii: a PCBoard file's macros kept\n"
         "                   as they stand (keep, the default; --to pcboard keeps them\n"
         "                   macros), written as the view shows them (expand: values,\n"
         "                   dates, @CLS@ a clear screen in ANSI) or removed (strip)\n"
         "  --keep-ext       with -d: name each output after its whole input name\n"
         "                   (WELCOME.LF.ASC)\n"
         "  -f, --force      replace an existing output file (only once the new one is\n"
         "                   complete, and never a file the run reads or has written);\n"
         "                   without it an existing file is never touched\n"
         "  --cat            draw each FILE (standard input without one) as a caller's\n"
         "                   terminal shows it (macros replaced, colours, all its\n"
         "                   columns, long lines wrapped) as UTF-8 with ANSI colours;\n"
         "                   -m draws in mono; only the first 1 MiB of a line is drawn;\n"
         "                   with --baud N at the pace a modem of N bits a second\n"
         "                   brought the FILE's bytes\n"
         "  --color=WHEN     with --cat: always (the default: --cat FILE | less -R shows\n"
         "                   them), never (the characters alone, no escape sequence)\n"
         "                   or auto (colours only when standard output is a terminal)\n"
         "  --layout=view    with --cat, --png, --gif, --html: PCBoard lines as the view\n"
         "                   lays them out, 79 columns and the overflow mark\n"
         "  --info           the file information panel's values, one line per FILE:\n"
         "                   path, name, date, time, size, attributes, end-of-file mark,\n"
         "                   CR/LF ending, SAUCE title, author, group, and the line ends\n"
         "                   found (CR LF, LF, CR, mixed or none), the dialect read and\n"
         "                   why, then the rest of a SAUCE record (date, type, width,\n"
         "                   lines, flags, font, comments) and what is wrong with it\n"
         "                   (tab-separated, 22 fields)\n"
         "  --header         with --info: a first line of the 22 columns' names\n"
         "  --bytes          with --info: sizes without thousands separators\n"
         "  --json           with --info: JSON instead, valid UTF-8: an object, or one\n"
         "                   array of them over several FILEs; dates in ISO 8601\n"
         "                   (2027-01-02T21:59:00, a SAUCE record's 1994-03-17, null for\n"
         "                   none); a byte of a name that is not UTF-8 is written \\udcXX\n"
         "                   (XX the byte), so the name's exact bytes can be read back\n"
         "  --json-lines     with --info: as --json, but one object a line, however many\n"
         "                   FILEs\n"
         "  --fix ACTION     add-eof, remove-eof, insert-crlf or remove-crlf, each done\n"
         "                   only where the panel would offer it for the file's ending;\n"
         "                   a SAUCE record's end-of-file mark is kept; or crlf, every LF\n"
         "                   without a CR before it made CR LF; or sauce, a broken\n"
         "                   SAUCE record mended where that needs no guess (its 1Ah,\n"
         "                   its comment count, its FileSize); not for -; a file that\n"
         "                   cannot be written is refused\n"
         "  --sauce-set FIELD=VALUE  write or change a FILE's SAUCE record, the text\n"
         "                   untouched: title, author, group, date (YYYY-MM-DD), width,\n"
         "                   ice (on, off), letter-spacing (8, 9, none), aspect (legacy,\n"
         "                   square, none) or font; repeated for several fields\n"
         "  -n, --dry-run    with --fix, --sauce-set: report what would change, change\n"
         "                   nothing\n"
         "  --png, --html    picture each FILE with the cells --cat draws: a PNG of 80\n"
         "                   cells by one row a line, each cell a glyph of the console\n"
         "                   font in the VGA colours (blinking cells shown; the FILE is\n"
         "                   read twice), or one HTML page that blinks them; outputs as\n"
         "                   for --ansi (--force too), named .PNG or .HTM with -d; a PNG\n"
         "                   goes to standard output only when that is no terminal\n"
         "  --gif            an animated GIF of the PNG's pixels: blinking cells shown\n"
         "                   and hidden at the VGA's rate (looping), else one frame;\n"
         "                   outputs as for --png, named .GIF with -d; at most 65,535\n"
         "                   pixels high; not with --thumbnail or --pages\n"
         "  --baud N         with --gif: the FILE as it came over a modem of N bits a\n"
         "                   second (300 to 115200), a frame for each 30th of a second\n"
         "                   that changed it, only what changed (blinking cells in their\n"
         "                   visible phase); played once, the whole FILE held at the end\n"
         "  --font FONT      the --png, --gif and --gallery font: a PSF1 or PSF2 console\n"
         "                   font or a Unifont .hex file, plain or .gz; by default GNU\n"
         "                   Unifont (Debian's unifont), which also lends the glyphs a\n"
         "                   font lacks (said on standard error)\n"
         "  --scale N        with --png, --gif, --gallery: each pixel a block of N by N\n"
         "                   (1 to 8)\n"
         "  --thumbnail W    with --png: a picture W pixels wide (1 to 4096), scaled down\n"
         "                   by averaging in linear light, the height in proportion,\n"
         "                   after 9-pixel letters and the aspect; never wider than the\n"
         "                   picture; not with --scale. With --gallery: the width of\n"
         "                   its thumbnails (232 without it)\n"
         "  --pages          with --png: a picture taller than 32,767 pixels (which most\n"
         "                   readers refuse, so it fails without --pages) written as\n"
         "                   pages, each of whole lines: -o OUT.png as OUT-1.png,\n"
         "                   OUT-2.png ..., -d DIR as DIR/NAME-1.PNG ...; not to\n"
         "                   standard output\n"
         "  --gallery DIR    a static site of the FILEs in DIR, no script, relative links:\n"
         "                   for each its page (as --html, linking its PNG and a copy of\n"
         "                   the FILE), its PNG (in pages when tall) and its thumbnail\n"
         "                   in DIR/files/NAME/; index.html, index-2.html ... list them\n"
         "                   by name, 200 a page, with dialect and SAUCE title, author\n"
         "                   and group. Run again, it draws only the FILEs whose bytes\n"
         "                   changed (DIR/.tavix-gallery keeps their hashes) and drops\n"
         "                   those not named; a FILE that fails is left out. A folder\n"
         "                   of other files is refused without --force\n"
         "  -j, --jobs N     share the FILEs among N processes (1 to 256; 1 by default):\n"
         "                   the same outputs, messages, progress and exit status as\n"
         "                   one process gives, in the FILEs' order\n"
         "A FILE's SAUCE record says how it is pictured: iCE colours, 8- or 9-pixel\n"
         "letters, square or legacy pixels and a font (IBM VGA, VGA50, EGA and EGA43, the\n"
         "last three from Debian's console-setup-linux); [SAUCE] options say otherwise:\n"
         "  --letter-spacing=8|9  with --png, --gif, --gallery: letters 8 or 9 pixels\n"
         "                   wide (the 9th column repeating the 8th for C0h-DFh, as on a\n"
         "                   VGA)\n"
         "  --aspect=square|legacy  with --png, --gif, --gallery: square pixels, or rows\n"
         "                   stretched as a 4:3 screen showed them (1.35 for 9-pixel\n"
         "                   letters, 1.2 for 8)\n"
         "  --no-sauce-hints draw as if no FILE had a SAUCE record (its width, iCE\n"
         "                   colours, letters, aspect, font); the view's too\n"
         "Progress shows on standard error when it is a terminal. A failing file gets one\n"
         "line on standard error naming what is wrong (what the system refused in its\n"
         "own words: \"No such file or directory\"); the others are still done, unless\n"
         "standard output failed. A run over several FILEs ends with a line there of how\n"
         "many were written, failed and skipped (a --fix with nothing to do, or a FILE\n"
         "not reached once standard output failed). Messages and --info's lines show\n"
         "control characters and bytes that are not UTF-8 as \"?\".\n"
         "\n"
         "Exit status: 0 after the user's exits or when every file succeeded, 1 after a\n"
         "failed load of a file named on the command line or when any file failed, 2 for a\n"
         "usage error or an unsuitable terminal, 3 for an internal error. See man tavix.\n";
}

}  // namespace tavix
