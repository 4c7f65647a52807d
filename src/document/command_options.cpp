#include "document/command_options.h"

#include <getopt.h>

#include <string_view>

namespace tavix {
namespace {

// getopt_long's val of a long option: past every character, so none is taken for a short one.
constexpr int kLongBase = 256;

// The options a long name given as `typed` (without "--") could be: its own, or every one it
// begins, each once.
std::vector<const OptionSpec*> Candidates(std::span<const OptionSpec> table, std::string_view typed) {
  std::vector<const OptionSpec*> found;
  for (const OptionSpec& spec : table)
    if (std::string_view(spec.name) == typed) return {&spec};
  if (typed.empty()) return found;
  for (const OptionSpec& spec : table) {
    if (std::string_view(spec.name).substr(0, typed.size()) != typed) continue;
    bool seen = false;
    for (const OptionSpec* other : found) seen = seen || other->id == spec.id;
    if (!seen) found.push_back(&spec);
  }
  return found;
}

// getopt's state is the process's own; it is read fresh for each command line and put back.
class GetoptState {
 public:
  GetoptState() : optind_(optind), opterr_(opterr), optopt_(optopt), optarg_(optarg) {
    optind = 0;  // glibc starts over, reading the option string anew
    opterr = 0;  // its own messages are not the program's
  }
  ~GetoptState() {
    optind = optind_;
    opterr = opterr_;
    optopt = optopt_;
    optarg = optarg_;
  }
  GetoptState(const GetoptState&) = delete;
  GetoptState& operator=(const GetoptState&) = delete;

 private:
  int optind_, opterr_, optopt_;
  char* optarg_;
};

}  // namespace

std::vector<GivenOption> ReadCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> table) {
  // "-" first: operands come back in their places (and POSIXLY_CORRECT changes nothing);
  // ":" then: a missing value is told from an unknown option.
  std::string shorts = "-:";
  std::vector<option> longs;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const OptionSpec& spec = table[i];
    if (spec.letter != 0) shorts += std::string(1, spec.letter) + (spec.takesValue ? ":" : "");
    longs.push_back(
        {spec.name, spec.takesValue ? required_argument : no_argument, nullptr, kLongBase + static_cast<int>(i)});
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  // getopt_long wants argv as main gets it: writable, with a program name and a null at its end.
  std::string program = "tavix";
  std::vector<std::string> copies(args);
  std::vector<char*> argv{program.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  // The option getopt returned or named: a long one by its index, a short one by its letter.
  const auto spec = [&](int val) -> const OptionSpec& {
    if (val >= kLongBase) return table[static_cast<std::size_t>(val - kLongBase)];
    for (const OptionSpec& s : table)
      if (s.letter == val) return s;
    return table.front();  // never: getopt gives only the letters it was given
  };
  const auto nameOf = [&](int val) {
    return val >= kLongBase ? "--" + std::string(spec(val).name) : "-" + std::string(1, spec(val).letter);
  };
  std::vector<GivenOption> given;
  const GetoptState state;
  for (;;) {
    optopt = 0;
    const int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    if (c == 1) {
      given.push_back({Opt::kOperand, optarg, ""});
      continue;
    }
    if (c == ':' || c == '?') {
      std::string words;
      if (c == ':') {
        words = nameOf(optopt) + " needs a value";
      } else if (optopt >= kLongBase) {
        words = "option '" + nameOf(optopt) + "' takes no value";
      } else if (optopt != 0) {
        words = "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
      } else {
        const std::string arg = argv[optind - 1];  // a long option getopt has just stepped over
        const std::string typed = arg.substr(2, arg.find('=') - 2);
        const std::vector<const OptionSpec*> found = Candidates(table, typed);
        if (found.size() > 1) {
          words = "ambiguous option '--" + typed + "' (";
          for (std::size_t i = 0; i < found.size(); ++i)
            words += (i == 0 ? "--" : ", --") + std::string(found[i]->name);
          words += ")";
        } else {
          words = "unknown option '" + arg.substr(0, arg.find('=')) + "'";
        }
      }
      given.push_back({Opt::kError, words, ""});
      continue;
    }
    const OptionSpec& s = spec(c);
    const std::string name = nameOf(c);
    const std::string value = s.takesValue ? optarg : "";
    if (s.takesValue && value.empty())
      given.push_back({Opt::kError, name + " needs a value", name});
    else
      given.push_back({s.id, value, name});
  }
  for (int i = optind; i < argc; ++i) given.push_back({Opt::kOperand, argv[static_cast<std::size_t>(i)], ""});
  return given;
}

}  // namespace tavix
