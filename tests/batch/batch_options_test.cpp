/*
 * Feeds command lines to the batch option parser and checks the options, file list or error text
 * it returns, without running a mode or opening a file. WantsBatch looks at the same arguments
 * first and says whether they ask for a batch mode at all, leaving complaints to
 * ParseBatchOptions. ParseBatchOptions reports a refusal through the error field, so an accepted
 * line is one whose error is empty. The refusals sit in one table of cases, and the tests around
 * it cover accepted spellings, defaults and rewritten values.
 */
#include <gtest/gtest.h>

#include "batch/batch_options.h"
#include "support/case_name.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;

// The mode option counts before or after the file, with or without a value joined by "=". An
// option such as -m does not count, because on its own it names no mode.
TEST(BatchOptions, OnlyModeOptionsLeaveTheFullScreen) {
  EXPECT_TRUE(WantsBatch({"--ansi", "x"}));
  EXPECT_TRUE(WantsBatch({"x", "--fix=add-eof"}));
  EXPECT_FALSE(WantsBatch({"x", "-m"}));
  EXPECT_FALSE(WantsBatch({"--", "--cat"}));  // a file of that name for the viewer
}

TEST(BatchOptions, ParsesModesValuesAndFiles) {
  // The "--" ends the options, so "-b" after it is a file although it begins with a dash.
  // "remove-crlf" is consumed as the value of --fix and must not turn up among the files.
  BatchOptions o = ParseBatchOptions({"--fix", "remove-crlf", "-n", "a", "--", "-b"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kFix);
  EXPECT_EQ(o.fix, BatchOptions::kRemoveCrLf);
  EXPECT_TRUE(o.dryRun);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma between the two names would split the macro's arguments.
  EXPECT_EQ(o.files, (Args{"a", "-b"}));

  // Two files are accepted here because a directory is given; the table below refuses the same
  // pair without one. The space inside the value stays, since each argument is taken whole.
  o = ParseBatchOptions({"--ascii", "--directory=out dir", "-f", "a", "b"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kAscii);
  EXPECT_EQ(o.directory, "out dir");
  EXPECT_TRUE(o.force);

  o = ParseBatchOptions({"--cat", "-m", "a"});
  EXPECT_TRUE(o.mono);
  o = ParseBatchOptions({"--info", "--json", "a"});
  EXPECT_TRUE(o.json);
  // Options are still read after the first file: "b" belongs to -o and is the output, which leaves
  // "a" as the single input.
  o = ParseBatchOptions({"--ansi", "a", "-o", "b"});
  EXPECT_EQ(o.output, "b");
  EXPECT_EQ(o.files, (Args{"a"}));
  // Help is recognised even though no FILE is given, which would otherwise be a usage error for
  // --ansi.
  EXPECT_TRUE(ParseBatchOptions({"--ansi", "--help"}).help);
  // `o` still holds the result for "--ansi a -o b", which has no -j, so this checks the default of
  // one process.
  EXPECT_EQ(o.jobs, 1);
  // The three spellings of the option, each with a different mode. In each list args[1] is the
  // spelling under test, which is why it labels the failures.
  for (const Args& args :
       {Args{"--png", "-j", "8", "a"}, Args{"--info", "--jobs=8", "a"}, Args{"--fix=crlf", "--jobs", "8", "a"}}) {
    o = ParseBatchOptions(args);
    EXPECT_EQ(o.error, "") << args[1];
    EXPECT_EQ(o.jobs, 8) << args[1];
  }
}

// One refused command line. The name tells the cases apart in the test's own name, so it has to be
// unique and made of letters and digits.
struct UsageCase {
  const char* name;
  Args args;
  // The whole message is compared, not a part of it, so a change of wording in the parser has to
  // be made here too.
  const char* error;
};

// Adds nothing to the gtest base; it is the type that ties the test body to the table of cases.
class BatchUsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Just the error is examined. What the other fields hold after a refusal is not fixed by this
// test, so callers should look at error first.
TEST_P(BatchUsageErrors, AreRefusedWithAReason) {
  EXPECT_EQ(ParseBatchOptions(GetParam().args).error, GetParam().error);
}

// Where several complaints are possible, the row fixes which one is given: "--ansi a b -o c" is
// told about -o, not that several files need -d, and "--png --font" hears of the missing value
// before the missing FILE. Messages name the option as it was typed, so 0 after -j gives "-j
// takes..." and --jobs=257 gives "--jobs takes...". Ranges are tried just outside their ends: 0
// and 257 processes for 1 to 256, 299 and 115201 for 300 to 115200 bits a second.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchUsageErrors,
    ::testing::Values(
        UsageCase{"NoFile", {"--ansi"}, "no FILE given"},
        UsageCase{"TwoModes", {"--ansi", "--cat", "a"}, "only one mode at a time"},
        UsageCase{"SeveralFilesWithoutDir", {"--ansi", "a", "b"}, "several FILEs need -d DIR"},
        UsageCase{
            "OutputForSeveralFiles", {"--ansi", "a", "b", "-o", "c"}, "-o takes one FILE; use -d DIR for several"},
        UsageCase{"OutputAndDir", {"--ansi", "a", "-o", "c", "-d", "d"}, "-o and -d exclude each other"},
        UsageCase{"ForceWithoutDestination", {"--ansi", "a", "--force"}, "--force needs -o or -d"},
        UsageCase{"DestinationForCat",
                  {"--cat", "a", "-o", "c"},
                  "-o, -d and --force go with --to, --ansi, --ascii, --png, --gif or --html"},
        UsageCase{"JsonWithoutInfo", {"--cat", "a", "--json"}, "--json goes with --info"},
        UsageCase{"DryRunWithoutFix", {"--info", "a", "--dry-run"}, "--dry-run goes with --fix"},
        UsageCase{"UnknownRepair",
                  {"--fix", "mend", "a"},
                  "unknown repair 'mend' (add-eof, remove-eof, insert-crlf, remove-crlf, crlf, sauce)"},
        UsageCase{"FixWithoutValue", {"a", "--fix"}, "--fix needs a value"},
        UsageCase{"EmptyOutputName", {"--ansi", "a", "-o", ""}, "-o needs a value"},
        UsageCase{"ValueForAFlag", {"--ansi=1", "a"}, "option '--ansi' takes no value"},
        UsageCase{"UnknownOption", {"--cat", "--colour", "a"}, "unknown option '--colour'"},
        UsageCase{
            "UnknownBlinkMode", {"--cat", "--blink=fast", "a"}, "unknown blink mode 'fast' (terminal, soft, ice)"},
        UsageCase{"BlinkWithoutCat",
                  {"--ansi", "--blink", "ice", "a"},
                  "--blink goes with --cat, --png, --gif, --html or --gallery"},
        UsageCase{
            "FixOfStandardInput", {"--fix", "add-eof", "a", "-"}, "--fix mends files in place, not standard input (-)"},
        UsageCase{"FixWithOutput",
                  {"--fix", "add-eof", "a", "-o", "-"},
                  "-o, -d and --force go with --to, --ansi, --ascii, --png, --gif or --html"},
        UsageCase{"InfoWithOutputFile",
                  {"--info", "a", "-o", "b"},
                  "-o, -d and --force go with --to, --ansi, --ascii, --png, --gif or --html"},
        UsageCase{"DirectoryForStandardInput",
                  {"--ansi", "-", "-d", "d"},
                  "-d names each output after its input, and standard input (-) has no name; use -o"},
        UsageCase{"SeveralPicturesWithoutDir", {"--png", "a", "b"}, "several FILEs need -d DIR"},
        UsageCase{"FontWithoutPng", {"--html", "--font", "f.psf", "a"}, "--font goes with --png, --gif or --gallery"},
        UsageCase{"FontWithoutValue", {"--png", "--font"}, "--font needs a value"},
        UsageCase{"UnknownLetterSpacing", {"--png", "--letter-spacing=10", "a"}, "unknown letter spacing '10' (8, 9)"},
        UsageCase{"LetterSpacingWithoutPng",
                  {"--html", "--letter-spacing=9", "a"},
                  "--letter-spacing goes with --png, --gif or --gallery"},
        UsageCase{"UnknownAspect", {"--png", "--aspect", "wide", "a"}, "unknown aspect 'wide' (square, legacy)"},
        UsageCase{
            "AspectWithoutPng", {"--cat", "--aspect=legacy", "a"}, "--aspect goes with --png, --gif or --gallery"},
        UsageCase{"NoSauceHintsWithInfo",
                  {"--info", "--no-sauce-hints", "a"},
                  "--no-sauce-hints goes with --cat, --png, --gif, --html or --gallery"},
        UsageCase{"NoSauceHintsTakesNoValue",
                  {"--png", "--no-sauce-hints=1", "a"},
                  "option '--no-sauce-hints' takes no value"},
        UsageCase{"NoJobs", {"--cat", "-j", "0", "a"}, "-j takes a number of processes from 1 to 256"},
        UsageCase{"TooManyJobs", {"--cat", "--jobs=257", "a"}, "--jobs takes a number of processes from 1 to 256"},
        UsageCase{"JobsOfNoNumber", {"--cat", "-j", "all", "a"}, "-j takes a number of processes from 1 to 256"},
        UsageCase{"JobsWithoutValue", {"--cat", "a", "-j"}, "-j needs a value"},
        UsageCase{"ScaleOutOfRange", {"--png", "--scale=9", "a", "-o", "b"}, "unknown scale '9' (1 to 8)"},
        UsageCase{"ScaleNotANumber", {"--png", "--scale", "2x", "a", "-o", "b"}, "unknown scale '2x' (1 to 8)"},
        UsageCase{"ThumbnailOfNoWidth",
                  {"--png", "--thumbnail=0", "a", "-o", "b"},
                  "unknown thumbnail width '0' (1 to 4096 pixels)"},
        UsageCase{"ScaleWithoutPng", {"--html", "--scale=2", "a"}, "--scale goes with --png, --gif or --gallery"},
        UsageCase{"ScaledThumbnail",
                  {"--png", "--scale=2", "--thumbnail=100", "a", "-o", "b"},
                  "--scale and --thumbnail exclude each other (a thumbnail is scaled down from the picture's own "
                  "size)"},
        UsageCase{"PagesToStandardOutput",
                  {"--png", "--pages", "a", "-o", "-"},
                  "--pages writes files NAME-1.png, NAME-2.png...: give -o OUT or -d DIR"},
        UsageCase{"PagesWithoutOutput",
                  {"--png", "--pages", "a"},
                  "--pages writes files NAME-1.png, NAME-2.png...: give -o OUT or -d DIR"},
        UsageCase{"PagesOfHtml", {"--html", "--pages", "a", "-o", "b"}, "--pages goes with --png"},
        UsageCase{
            "GalleryWithOutput", {"--gallery", "site", "a", "-o", "b"}, "--gallery writes into its DIR; no -o or -d"},
        UsageCase{"GalleryOfStandardInput",
                  {"--gallery=site", "-"},
                  "--gallery pictures named files, not standard input (-)"},
        UsageCase{"GalleryAndAnotherMode", {"--gallery", "site", "--png", "a"}, "only one mode at a time"},
        UsageCase{"DirectoryForAPictureOfStandardInput",
                  {"--png", "-", "-d", "d"},
                  "-d names each output after its input, and standard input (-) has no name; use -o"},
        UsageCase{
            "BaudTooSlow", {"--gif", "--baud", "299", "a"}, "--baud takes 300 to 115200 bits a second, not '299'"},
        UsageCase{
            "BaudTooFast", {"--gif", "--baud=115201", "a"}, "--baud takes 300 to 115200 bits a second, not '115201'"},
        UsageCase{
            "BaudNotANumber", {"--cat", "--baud", "fast", "a"}, "--baud takes 300 to 115200 bits a second, not 'fast'"},
        UsageCase{"BaudWithoutValue", {"--gif", "a", "--baud"}, "--baud needs a value"},
        UsageCase{"BaudWithPng", {"--png", "--baud", "2400", "a"}, "--baud goes with --gif or --cat"},
        UsageCase{"BaudInTheViewsLayout",
                  {"--cat", "--baud", "2400", "--layout=view", "a"},
                  "--baud plays a file as a caller's terminal showed it, not with --layout=view"},
        UsageCase{"GifAndPng", {"--gif", "--png", "a"}, "only one mode at a time"},
        UsageCase{"GifThumbnail",
                  {"--gif", "--thumbnail=100", "a", "-o", "b"},
                  "--thumbnail makes a PNG; not with --gif (use --png --thumbnail)"},
        UsageCase{"GifPages",
                  {"--gif", "--pages", "a", "-o", "b"},
                  "--pages splits a PNG; a GIF is one picture, at most 65,535 pixels high"},
        UsageCase{"GalleryOfGifs", {"--gallery", "site", "--gif", "a"}, "only one mode at a time"},
        UsageCase{"AmbiguousMode", {"--a", "a"}, "ambiguous option '--a' (--ansi, --ascii, --aspect)"},
        UsageCase{"VersionInAMode", {"--info", "--version", "a"}, "--version goes without a mode"},
        UsageCase{"UnknownColour",
                  {"--cat", "--color=sometimes", "a"},
                  "--color takes always, never or auto, not 'sometimes'"},
        UsageCase{"ColourWithoutCat", {"--ansi", "--color=never", "a"}, "--color goes with --cat"},
        UsageCase{"Utf8WithAnsi",
                  {"--ansi", "--utf8", "a"},
                  "--utf8 goes with --ascii or --to text (--cat writes UTF-8 already)"},
        UsageCase{"Utf8WithCat",
                  {"--cat", "--utf8", "a"},
                  "--utf8 goes with --ascii or --to text (--cat writes UTF-8 already)"},
        UsageCase{"JsonLinesWithoutInfo", {"--cat", "--json-lines", "a"}, "--json-lines goes with --info"},
        UsageCase{
            "BothJsonForms", {"--info", "--json", "--json-lines", "a"}, "--json and --json-lines exclude each other"},
        UsageCase{"HeaderWithoutInfo", {"--cat", "--header", "a"}, "--header goes with --info"},
        UsageCase{"HeaderOverJson",
                  {"--info", "--json-lines", "--header", "a"},
                  "--header heads the tab-separated lines, not JSON"},
        UsageCase{"BytesWithoutInfo", {"--ascii", "--bytes", "a"}, "--bytes goes with --info"},
        UsageCase{"MacrosOfCat", {"--cat", "--macros=strip", "a"}, "--macros goes with --to, --ansi or --ascii"},
        UsageCase{"UnknownMacroHandling",
                  {"--ansi", "--macros", "replace", "a"},
                  "unknown macro handling 'replace' (keep, expand, strip)"},
        UsageCase{"MacroOfInfo",
                  {"--info", "--macro", "SYSTIME=9:30", "a"},
                  "--macro goes with the modes that show macros: --cat, --png, --gif, --html, --gallery and the "
                  "conversions"},
        UsageCase{"MacroKept",
                  {"--ansi", "--macro", "SYSTIME=9:30", "a"},
                  "--macro gives values that a conversion shows only with --macros=expand"},
        UsageCase{"BadMacro",
                  {"--cat", "--macro=SYSTIME=9@30", "a"},
                  "--macro: SYSTIME: no '@' in a value (it would begin a code or a macro)"}),
    testing::CaseName());

// "-" is standard input wherever it stands, after "--" too, and "-o -" standard output.
TEST(BatchOptions, DashIsAStandardStream) {
  // --cat refuses a named output file but accepts "-o -", since that is where it writes anyway.
  // The last file is compared instead of the whole list because the second case has "a" before the
  // dash.
  for (const Args& args :
       {Args{"--cat", "-", "-o", "-"}, Args{"--info", "a", "--", "-"}, Args{"--ansi", "-o", "-", "-"}}) {
    const BatchOptions o = ParseBatchOptions(args);
    EXPECT_EQ(o.error, "") << args[0];
    EXPECT_EQ(o.files.back(), "-");
  }
  // The first dash is the value of -o and the second is the input, so the same word fills two
  // different fields.
  EXPECT_EQ(ParseBatchOptions({"--ansi", "-o", "-", "-"}).output, "-");
}

// Modes are found in any form getopt takes, and not in an option's value or after "--".
TEST(BatchOptions, ModesAreFoundInEveryForm) {
  // A long option may be shortened as far as it stays unique; "--inf" can be nothing but --info,
  // while "--a" in the table above is ambiguous.
  EXPECT_TRUE(WantsBatch({"--inf", "a"}));
  EXPECT_TRUE(WantsBatch({"--colour", "a", "--cat"}));  // the error is the batch parser's to say
  EXPECT_TRUE(WantsBatch({"--to=ansi", "a"}));
  // Here "--cat" is the value of -o, an output with that name, and on the next line the value of
  // --from. A plain search of the arguments for mode names would get both wrong.
  EXPECT_FALSE(WantsBatch({"-o", "--cat", "a"}));
  EXPECT_FALSE(WantsBatch({"--from", "--cat", "a"}));
  // "-fdout" is two short options in one word: -f takes no value, so reading goes on to -d, which
  // takes the rest, "out". "--asc" is enough for --ascii because --ansi and --aspect already
  // differ by the third letter.
  const BatchOptions o = ParseBatchOptions({"--asc", "-fdout", "--keep", "a", "b"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kAscii);
  EXPECT_EQ(o.directory, "out");
  EXPECT_TRUE(o.force);
  EXPECT_TRUE(o.keepExt);
}

// As cat does: without a FILE, --cat reads standard input; the other modes want one.
TEST(BatchOptions, CatWithoutAFileReadsStandardInput) {
  // The parser itself puts the dash into the file list, so code that walks the files needs no
  // special case for an empty list.
  const BatchOptions o = ParseBatchOptions({"--cat", "-m"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.files, Args{"-"});
  EXPECT_EQ(ParseBatchOptions({"--info"}).error, "no FILE given");
}

TEST(BatchOptions, ColourAndUtf8) {
  // Without --color the answer is kAlways, not kAuto; a caller that wants colour to depend on the
  // output has to ask for it.
  EXPECT_EQ(ParseBatchOptions({"--cat", "a"}).colour, BatchOptions::kAlways);
  EXPECT_EQ(ParseBatchOptions({"--cat", "--color=never", "a"}).colour, BatchOptions::kNever);
  EXPECT_EQ(ParseBatchOptions({"--cat", "--col", "auto", "a"}).colour, BatchOptions::kAuto);
  EXPECT_TRUE(ParseBatchOptions({"--ascii", "--utf8", "a"}).utf8);
  // "--to text" ends in the same mode as --ascii, which is why --utf8 is accepted with both and
  // refused with --ansi.
  const BatchOptions text = ParseBatchOptions({"--to", "text", "--utf8", "a"});
  EXPECT_EQ(text.error, "");
  EXPECT_EQ(text.mode, BatchOptions::kAscii);
}

// A path that is standard output is "-o -": these names always, another where the caller says so.
TEST(BatchOptions, AnOutputThatIsStandardOutput) {
  // --cat makes the order of steps visible: it refuses a named output, so these paths must have
  // become "-" before the options are checked against the mode.
  for (const char* path : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    const BatchOptions o = ParseBatchOptions({"--cat", "a", "-o", path});
    EXPECT_EQ(o.error, "") << path;
    EXPECT_EQ(o.output, "-") << path;
  }
  // The optional second argument is a question the parser asks about the output path. This one
  // says yes to a single terminal name, so /dev/pts/7 becomes "-" while /dev/pts/8 is kept as
  // given.
  const auto isOut = [](const std::string& path) { return path == "/dev/pts/7"; };
  EXPECT_EQ(ParseBatchOptions({"--ansi", "a", "-o", "/dev/pts/7"}, isOut).output, "-");
  EXPECT_EQ(ParseBatchOptions({"--ansi", "a", "-o", "/dev/pts/8"}, isOut).output, "/dev/pts/8");
  // The rewritten path also meets the rules for "-": numbered pages cannot go to a single stream,
  // so the refusal is the one for "-o -".
  EXPECT_EQ(ParseBatchOptions({"--png", "--pages", "a", "-o", "/dev/stdout"}).error,
            "--pages writes files NAME-1.png, NAME-2.png...: give -o OUT or -d DIR");
}

TEST(BatchOptions, InfoForms) {
  BatchOptions o = ParseBatchOptions({"--info", "--header", "--bytes", "a"});
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.header);
  EXPECT_TRUE(o.bytes);
  // "--json" spells one option in full although it also begins --json-lines, while "--json-l" fits
  // the longer one alone. The two fields are separate, so asking for lines leaves json false.
  o = ParseBatchOptions({"--info", "--json-l", "--bytes", "a"});
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.jsonLines);
  EXPECT_FALSE(o.json);
}

TEST(BatchOptions, PicturesTakeOutputsBlinkAndAFont) {
  // --force comes last and two pictures are asked for; both are accepted because -d is given. The
  // font is kept as a name, and no such file has to exist for parsing to succeed.
  BatchOptions o = ParseBatchOptions({"--png", "--font=u.psf.gz", "--blink=ice", "a", "b", "-d", "out", "--force"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kPng);
  EXPECT_EQ(o.font, "u.psf.gz");
  EXPECT_EQ(o.blink, BlinkMode::kIce);
  EXPECT_TRUE(o.force);
  o = ParseBatchOptions({"--html", "-", "-o", "-"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kHtml);
  EXPECT_TRUE(WantsBatch({"--png", "a"}));
  EXPECT_TRUE(WantsBatch({"a", "--html"}));
}

// What a file's SAUCE record asks stands unless these say otherwise: --blink only when given.
TEST(BatchOptions, PicturesTakeOverridesOfTheRecord) {
  BatchOptions o = ParseBatchOptions({"--png", "a"});
  // Zero spacing and kFileAspect stand for "not given". Blink has no such spare value, as its
  // default is the real mode kTerminal, so a separate flag records whether the option was there.
  EXPECT_FALSE(o.blinkGiven);
  EXPECT_EQ(o.letterSpacing, 0);
  EXPECT_EQ(o.aspect, BatchOptions::kFileAspect);
  EXPECT_FALSE(o.noSauceHints);
  o = ParseBatchOptions(
      {"--png", "--blink=terminal", "--letter-spacing", "9", "--aspect=square", "--no-sauce-hints", "a"});
  EXPECT_EQ(o.error, "");
  // --blink=terminal asks for the same mode as the default, so blinkGiven is the one thing that
  // tells this line from a line without --blink.
  EXPECT_TRUE(o.blinkGiven);
  EXPECT_EQ(o.letterSpacing, 9);
  EXPECT_EQ(o.aspect, BatchOptions::kSquare);
  EXPECT_TRUE(o.noSauceHints);
  EXPECT_EQ(ParseBatchOptions({"--png", "--letter-spacing=8", "--aspect", "legacy", "a"}).aspect,
            BatchOptions::kLegacy);
  EXPECT_EQ(ParseBatchOptions({"--png", "--letter-spacing=8", "a"}).letterSpacing, 8);
  EXPECT_EQ(ParseBatchOptions({"--cat", "--no-sauce-hints", "a"}).error, "");
}

TEST(BatchOptions, SizesAndTheGallery) {
  // Pages need a destination that can hold several files; a directory will do, as here.
  BatchOptions o = ParseBatchOptions({"--png", "--scale", "3", "--pages", "a", "-d", "out"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.pages);
  // --scale and --thumbnail together are refused for --png but accepted for a gallery. --force is
  // accepted too without -o or -d, because the gallery's own directory is the destination; that
  // name goes to its own field and not to the files.
  o = ParseBatchOptions({"--gallery", "site", "--thumbnail=100", "--scale=2", "--force", "a", "b"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kGallery);
  EXPECT_EQ(o.gallery, "site");
  EXPECT_EQ(o.thumbnail, 100);
  EXPECT_EQ(o.files, (Args{"a", "b"}));
  EXPECT_TRUE(WantsBatch({"--gallery=site", "a"}));
}

TEST(BatchOptions, MacrosForTheConversionsAndValuesForEveryModeThatShowsThem) {
  BatchOptions o = ParseBatchOptions({"--to", "avatar", "a"});
  EXPECT_EQ(o.macros, MacroMode::kKeep);
  // Names are brought to one form, upper case between at signs, before they are stored. That is
  // why "sysdate=today" and "SYSDATE=now" meet under @SYSDATE@ and leave one entry. In
  // "--macro=SYSTIME=9:30" the first equals sign ends the option and the second parts the name
  // from the value.
  o = ParseBatchOptions({"--ascii", "--macros=expand", "--macro", "sysdate=today", "--macro=SYSTIME=9:30", "--macro",
                         "SYSDATE=now", "a"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.macros, MacroMode::kExpand);
  EXPECT_EQ(o.macroValues, (MacroValues{{"@SYSDATE@", "now"}, {"@SYSTIME@", "9:30"}}));  // the last wins
  EXPECT_EQ(ParseBatchOptions({"--ansi", "--macros", "strip", "a"}).macros, MacroMode::kStrip);
  // No --macros=expand is needed in these modes, unlike the conversions, where a value without it
  // is refused.
  for (const char* mode : {"--cat", "--png", "--html", "--gif"})
    EXPECT_EQ(ParseBatchOptions({mode, "--macro", "SYSTIME=9:30", "a"}).error, "") << mode;
  EXPECT_FALSE(WantsBatch({"--macro", "SYSTIME=9:30", "a"}));  // the view takes it too
}

TEST(BatchOptions, BlinkModesForCat) {
  EXPECT_EQ(ParseBatchOptions({"--cat", "a"}).blink, BlinkMode::kTerminal);
  EXPECT_EQ(ParseBatchOptions({"--cat", "--blink=soft", "a"}).blink, BlinkMode::kSoft);
  // With the value as a word of its own, "ice" must be taken by --blink and not be left over as a
  // second file.
  const BatchOptions o = ParseBatchOptions({"--cat", "--blink", "ice", "a"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.blink, BlinkMode::kIce);
  EXPECT_EQ(o.files, (Args{"a"}));
}

}  // namespace
}  // namespace tavix
