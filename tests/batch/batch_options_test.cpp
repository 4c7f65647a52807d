#include <gtest/gtest.h>

#include "batch/batch_options.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;

TEST(BatchOptions, OnlyModeOptionsLeaveTheFullScreen) {
  EXPECT_TRUE(WantsBatch({"--ansi", "x"}));
  EXPECT_TRUE(WantsBatch({"x", "--fix=add-eof"}));
  EXPECT_FALSE(WantsBatch({"x", "-m"}));
  EXPECT_FALSE(WantsBatch({"--", "--cat"}));  // a file of that name for the viewer
}

TEST(BatchOptions, ParsesModesValuesAndFiles) {
  BatchOptions o = ParseBatchOptions({"--fix", "remove-crlf", "-n", "a", "--", "-b"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kFix);
  EXPECT_EQ(o.fix, BatchOptions::kRemoveCrLf);
  EXPECT_TRUE(o.dryRun);
  EXPECT_EQ(o.files, (Args{"a", "-b"}));

  o = ParseBatchOptions({"--ascii", "--directory=out dir", "-f", "a", "b"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, BatchOptions::kAscii);
  EXPECT_EQ(o.directory, "out dir");
  EXPECT_TRUE(o.force);

  o = ParseBatchOptions({"--cat", "-m", "a"});
  EXPECT_TRUE(o.mono);
  o = ParseBatchOptions({"--info", "--json", "a"});
  EXPECT_TRUE(o.json);
  o = ParseBatchOptions({"--ansi", "a", "-o", "b"});
  EXPECT_EQ(o.output, "b");
  EXPECT_EQ(o.files, (Args{"a"}));
  EXPECT_TRUE(ParseBatchOptions({"--ansi", "--help"}).help);
}

struct UsageCase {
  Args args;
  const char* error;
};

class BatchUsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BatchUsageErrors, AreRefusedWithAReason) {
  EXPECT_EQ(ParseBatchOptions(GetParam().args).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchUsageErrors,
    ::testing::Values(
        UsageCase{{"--ansi"}, "no FILE given"},
        UsageCase{{"--ansi", "--cat", "a"}, "only one mode at a time"},
        UsageCase{{"--ansi", "a", "b"}, "several FILEs need -d DIR"},
        UsageCase{{"--ansi", "a", "b", "-o", "c"}, "-o takes one FILE; use -d DIR for several"},
        UsageCase{{"--ansi", "a", "-o", "c", "-d", "d"}, "-o and -d exclude each other"},
        UsageCase{{"--ansi", "a", "--force"}, "--force needs -o or -d"},
        UsageCase{{"--cat", "a", "-o", "c"}, "-o, -d and --force go with --ansi, --ascii, --png or --html"},
        UsageCase{{"--cat", "a", "--json"}, "--json goes with --info"},
        UsageCase{{"--info", "a", "--dry-run"}, "--dry-run goes with --fix"},
        UsageCase{{"--fix", "mend", "a"},
                  "unknown repair 'mend' (add-eof, remove-eof, insert-crlf, remove-crlf)"},
        UsageCase{{"a", "--fix"}, "--fix needs a value"},
        UsageCase{{"--ansi", "a", "-o", ""}, "-o needs a value"},
        UsageCase{{"--ansi=1", "a"}, "option '--ansi' takes no value"},
        UsageCase{{"--cat", "--colour", "a"}, "unknown option '--colour'"},
        UsageCase{{"--cat", "--blink=fast", "a"}, "unknown blink mode 'fast' (terminal, soft, ice)"},
        UsageCase{{"--ansi", "--blink", "ice", "a"}, "--blink goes with --cat, --png or --html"},
        UsageCase{{"--fix", "add-eof", "a", "-"}, "--fix mends files in place, not standard input (-)"},
        UsageCase{{"--fix", "add-eof", "a", "-o", "-"}, "-o, -d and --force go with --ansi, --ascii, --png or --html"},
        UsageCase{{"--info", "a", "-o", "b"}, "-o, -d and --force go with --ansi, --ascii, --png or --html"},
        UsageCase{{"--ansi", "-", "-d", "d"},
                  "-d names each output after its input, and standard input (-) has no name; use -o"},
        UsageCase{{"--png", "a", "b"}, "several FILEs need -d DIR"},
        UsageCase{{"--html", "--font", "f.psf", "a"}, "--font goes with --png"},
        UsageCase{{"--png", "--font"}, "--font needs a value"},
        UsageCase{{"--png", "-", "-d", "d"},
                  "-d names each output after its input, and standard input (-) has no name; use -o"}));

// "-" is standard input wherever it stands, after "--" too, and "-o -" standard output.
TEST(BatchOptions, DashIsAStandardStream) {
  for (const Args& args : {Args{"--cat", "-", "-o", "-"}, Args{"--info", "a", "--", "-"}, Args{"--ansi", "-o", "-", "-"}}) {
    const BatchOptions o = ParseBatchOptions(args);
    EXPECT_EQ(o.error, "") << args[0];
    EXPECT_EQ(o.files.back(), "-");
  }
  EXPECT_EQ(ParseBatchOptions({"--ansi", "-o", "-", "-"}).output, "-");
}

TEST(BatchOptions, PicturesTakeOutputsBlinkAndAFont) {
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

TEST(BatchOptions, BlinkModesForCat) {
  EXPECT_EQ(ParseBatchOptions({"--cat", "a"}).blink, BlinkMode::kTerminal);
  EXPECT_EQ(ParseBatchOptions({"--cat", "--blink=soft", "a"}).blink, BlinkMode::kSoft);
  const BatchOptions o = ParseBatchOptions({"--cat", "--blink", "ice", "a"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.blink, BlinkMode::kIce);
  EXPECT_EQ(o.files, (Args{"a"}));
}

}  // namespace
}  // namespace tavix
