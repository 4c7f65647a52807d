#include "document/command_options.h"

#include <getopt.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "batch/batch_options.h"
#include "support/case_name.h"
#include "viewer/linux_command_line.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;

// What the reader gives, one word an item: "-m" or "--output=x" for an option as named, the
// operand itself, "!words" for an error.
std::string Items(const Args& args) {
  std::string out;
  for (const GivenOption& g : ReadCommandLine(args)) {
    out += out.empty() ? "" : " ";
    if (g.id == Opt::kOperand)
      out += g.value;
    else if (g.id == Opt::kError)
      out += "!" + g.value;
    else
      out += g.name + (g.value.empty() ? "" : "=" + g.value);
  }
  return out;
}

struct FormCase {
  const char* name;
  Args args;
  const char* items;
};

class OptionForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(OptionForms, ReadAsGnuToolsReadThem) { EXPECT_EQ(Items(GetParam().args), GetParam().items); }

INSTANTIATE_TEST_SUITE_P(
    Table, OptionForms,
    ::testing::Values(FormCase{"Bundled", {"-mfn", "a"}, "-m -f -n a"},
                      FormCase{"BundleEndingInAValue", {"-mo", "out"}, "-m -o=out"},
                      FormCase{"AttachedValue", {"-mfoOUT"}, "-m -f -o=OUT"},
                      FormCase{"LongWithEquals", {"--output=out", "--jobs", "2"}, "--output=out --jobs=2"},
                      FormCase{"ValueThatLooksLikeAnOption", {"-o", "--cat", "--font", "-"}, "-o=--cat --font=-"},
                      FormCase{"EqualsInTheValue", {"--sauce-set=title=a=b"}, "--sauce-set=title=a=b"},
                      FormCase{"Abbreviations", {"--out=x", "--mon", "--dry"}, "--output=x --mono --dry-run"},
                      FormCase{"AnExactNameBeforeTheLongerOnes", {"--no-sauce", "--json"}, "--no-sauce --json"},
                      FormCase{"OptionsAfterOperands", {"a", "-m", "b", "--cat"}, "a -m b --cat"},
                      FormCase{"DoubleDashEndsTheOptions", {"a", "--", "-m", "--cat", "--"}, "a -m --cat --"},
                      FormCase{"DashIsAnOperand", {"-", "-o", "-"}, "- -o=-"},
                      FormCase{"UnknownLong", {"--colour=never", "a"}, "!unknown option '--colour' a"},
                      FormCase{"UnknownShortInABundle", {"-mxf"}, "-m !unknown option '-x' -f"},
                      FormCase{"Ambiguous",
                               {"--l", "--js"},
                               "!ambiguous option '--l' (--lossy, --layout, --letter-spacing) "
                               "!ambiguous option '--js' (--json, --json-lines)"},
                      FormCase{"NoNameAtAll", {"--=x"}, "!unknown option '--'"},
                      FormCase{"MissingLongValue", {"a", "--fi"}, "a !--fix needs a value"},
                      FormCase{"MissingShortValue", {"-mo"}, "-m !-o needs a value"},
                      FormCase{"EmptyValue", {"-o", "", "--from="}, "!-o needs a value !--from needs a value"},
                      FormCase{"ValueForAFlag", {"--ans=1", "a"}, "!option '--ansi' takes no value a"}),
    testing::CaseName());

// getopt's state is the process's: each reading starts afresh, whatever the last left, and
// leaves it as it was; POSIXLY_CORRECT does not stop it at the first operand.
TEST(OptionForms, EachReadingStartsAfreshAndLeavesGetoptAsItWas) {
  optind = 5;
  opterr = 1;
  EXPECT_EQ(Items({"-mx"}), "-m !unknown option '-x'");
  EXPECT_EQ(Items({"-mx"}), "-m !unknown option '-x'");
  EXPECT_EQ(optind, 5);
  EXPECT_EQ(opterr, 1);
  optind = 1;
  ::setenv("POSIXLY_CORRECT", "1", 1);
  EXPECT_EQ(Items({"a", "-m"}), "a -m");
  ::unsetenv("POSIXLY_CORRECT");
}

// Both command lines read the same forms the same way, and refuse the same with the same words.
TEST(OptionForms, TheViewAndTheBatchModesTakeTheSameForms) {
  auto none = [](const std::string&) { return false; };
  const Args forms[] = {
      {"-mh", "--bl=ice", "--fr", "ansi", "--no-sauce-h", "--baud=2400", "a"},
      {"a", "--blink", "ice", "-hm", "--from=ansi", "--no-sauce-hints", "--ba", "2400"},
  };
  for (const Args& form : forms) {
    SCOPED_TRACE(::testing::PrintToString(form));
    const LinuxCommandLine view = ParseLinuxCommandLine(form, none);
    EXPECT_EQ(view.action, LinuxCommandLine::kHelp);
    EXPECT_EQ(view.tail, "a /M");
    EXPECT_EQ(view.blink, BlinkMode::kIce);
    EXPECT_EQ(view.from, Dialect::kAnsi);
    EXPECT_EQ(view.baud, 2400);
    EXPECT_FALSE(view.sauceHints);
    Args batchForm = form;
    batchForm.insert(batchForm.begin(), "--cat");
    const BatchOptions batch = ParseBatchOptions(batchForm);
    EXPECT_TRUE(batch.help);
    EXPECT_TRUE(batch.mono);
    EXPECT_EQ(batch.blink, BlinkMode::kIce);
    EXPECT_EQ(batch.from, Dialect::kAnsi);
    EXPECT_EQ(batch.baud, 2400);
    EXPECT_TRUE(batch.noSauceHints);
    EXPECT_EQ(batch.files, Args{"a"});
  }
  const std::pair<Args, const char*> refused[] = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"-q"}, "unknown option '-q'"},
      {{"--no"}, "ambiguous option '--no' (--no-mouse, --no-sauce-hints, --no-sauce)"},
      {{"--mono=1"}, "option '--mono' takes no value"},
      {{"--from"}, "--from needs a value"},
  };
  for (const auto& [form, words] : refused) {
    Args withFile = form;
    withFile.insert(withFile.begin(), "a");
    const LinuxCommandLine view = ParseLinuxCommandLine(withFile, none);
    EXPECT_EQ(view.action, LinuxCommandLine::kUsageError);
    EXPECT_EQ(view.error, words);
    withFile.insert(withFile.begin(), "--cat");
    EXPECT_EQ(ParseBatchOptions(withFile).error, words);
  }
}

}  // namespace
}  // namespace tavix
