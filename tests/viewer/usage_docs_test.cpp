// The help text, the man page and the bash completion name the same options and values.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "document/command_options.h"
#include "support/temp_dir.h"
#include "viewer/linux_command_line.h"

namespace tavix {
namespace {

const std::string kDocDir = TAVIX_DOC_DIR;
const std::string kManPage = TAVIX_MAN_PAGE;  // made from doc/tavix.1.in with the version put in

// Roff source may write a dash as \-, so \-\-ansi becomes --ansi and can be searched for as the
// help spells it. Each pass removes one backslash, so the loop ends.
std::string ManPageText() {
  std::string text = testing::ReadFile(kManPage);
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  return text;
}

// Every option the help text shows: "--name" and "-x", as words.
std::set<std::string> HelpOptions() {
  const std::string help = UsageText();
  // The dash must stand at the start or after white space, an opening bracket, a bar or a comma,
  // so the -run inside --dry-run is not taken for an option. Group 2 leaves that character out.
  const std::regex option(R"((^|[\s\[|(,])(--?[a-z][a-z0-9-]*))");  // digits too: --utf8
  std::set<std::string> found;
  // The iterators point into help and option, so both must be locals that outlive the loop.
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    found.insert((*it)[2].str());
  return found;
}

// The words of the completion's list `name='...'`.
std::set<std::string> CompletionList(const std::string& completion, const std::string& name) {
  std::smatch list;
  // The list may run over several lines, since [^'] matches newlines too. A missing list gives an
  // empty set, which fails the comparisons in the test below.
  if (!std::regex_search(completion, list, std::regex(name + "='([^']*)'"))) return {};
  const std::string words = list[1].str();
  std::set<std::string> found;
  const std::regex word(R"(\S+)");
  for (auto it = std::sregex_iterator(words.begin(), words.end(), word); it != std::sregex_iterator(); ++it)
    found.insert(it->str());
  return found;
}

TEST(UsageDocs, EveryOptionAndValueOfTheHelpIsInTheManPageAndTheCompletion) {
  const std::string man = ManPageText(), completion = testing::ReadFile(kDocDir + "/tavix.bash-completion");
  ASSERT_FALSE(man.empty());
  const std::set<std::string> options = HelpOptions();
  // These names guard the pattern in HelpOptions: were it to match nothing, the loop over the
  // options would pass without checking anything.
  for (const char* known : {"--ansi", "--blink", "--dry-run", "-o", "--directory", "--no-mouse", "--version"})
    EXPECT_TRUE(options.count(known)) << known << " not found in the help text";
  for (const std::string& o : options) EXPECT_NE(man.find(o), std::string::npos) << o << " is not in the man page";
  EXPECT_EQ(CompletionList(completion, "options"), options);

  // These sets are written by hand: a value added to the completion must be added here too, or the
  // comparison fails.
  const std::set<std::string> fixes = {"add-eof", "remove-eof", "insert-crlf", "remove-crlf", "crlf", "sauce"};
  const std::set<std::string> blinks = {"terminal", "soft", "ice"};
  const std::set<std::string> aspects = {"square", "legacy"};
  const std::set<std::string> colours = {"always", "never", "auto"};
  EXPECT_EQ(CompletionList(completion, "fixes"), fixes);
  EXPECT_EQ(CompletionList(completion, "blinks"), blinks);
  EXPECT_EQ(CompletionList(completion, "aspects"), aspects);
  EXPECT_EQ(CompletionList(completion, "colors"), colours);
  EXPECT_EQ(CompletionList(completion, "spacings"), (std::set<std::string>{"8", "9"}));
  const std::set<std::string> handlings = {"keep", "expand", "strip"};
  EXPECT_EQ(CompletionList(completion, "handlings"), handlings);
  EXPECT_EQ(CompletionList(completion, "macros"),
            (std::set<std::string>{"DATAPHONE=", "HOMEPHONE=", "SYSDATE=", "LASTDATEON=", "SYSTIME="}));
  for (const std::set<std::string>& values : {fixes, blinks, aspects, colours, handlings}) {
    for (const std::string& value : values) {
      EXPECT_NE(UsageText().find(value), std::string::npos) << value;
      EXPECT_NE(man.find(value), std::string::npos) << value;
    }
  }
}

// The header names the version --version shows and a date, both put in by the build.
TEST(UsageDocs, TheManPageIsOfThisVersion) {
  const std::string man = testing::ReadFile(kManPage);
  const std::string header = man.substr(0, man.find('\n'));
  std::smatch fields;
  // The re delimiter is needed because the pattern itself contains )", which would end a plain raw
  // string.
  ASSERT_TRUE(std::regex_match(header, fields, std::regex(R"re(\.TH TAVIX 1 "([^"]*)" "([^"]*)" "User Commands")re")))
      << header;
  EXPECT_TRUE(std::regex_match(fields[1].str(), std::regex(R"(\d{4}-\d{2}-\d{2})"))) << header;
  EXPECT_EQ(fields[2].str(), "tavix " TAVIX_VERSION_TEXT);
}

// The help shows every option of the table the command line is read by, and no other.
TEST(UsageDocs, TheHelpShowsTheOptionsTheCommandLineTakes) {
  std::set<std::string> table;
  for (const OptionSpec& spec : kOptionTable) {
    table.insert("--" + std::string(spec.name));
    // A letter of 0 marks an option with no short form.
    if (spec.letter != 0) table.insert(std::string("-") + spec.letter);
  }
  EXPECT_EQ(HelpOptions(), table);
}

TEST(UsageDocs, TheManPageFormatsWithoutWarnings) {
  FILE* which = ::popen("command -v groff", "r");
  char path[256] = {};
  // command -v prints nothing when groff is absent, so fgets returns null and the test is skipped
  // rather than failed.
  const bool found = which != nullptr && std::fgets(path, sizeof path, which) != nullptr;
  if (which != nullptr) ::pclose(which);
  if (!found) GTEST_SKIP() << "no groff here";
  // Warnings go to stderr; 2>&1 brings them into the text searched below.
  FILE* groff = ::popen(("groff -man -Tutf8 -ww '" + kManPage + "' 2>&1").c_str(), "r");
  ASSERT_NE(groff, nullptr);
  std::string out;
  char buffer[4096];
  // Read to the end before pclose, or groff could be cut off while still writing and exit with a
  // failure.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, groff)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(groff), 0);
  EXPECT_EQ(out.find("warning"), std::string::npos) << out.substr(0, 2000);
  // A page that formats to almost nothing could pass without a warning, so the size is checked as
  // well.
  EXPECT_GT(out.size(), 10'000u);
}

}  // namespace
}  // namespace tavix
