// Runs a fuzz target where libFuzzer is not at hand: the seed inputs as they are, then inputs
// made from them, from the dictionary's tokens and from random bytes, until the time or the
// count is up. The flags are libFuzzer's own, so a script can run either:
//   TARGET [-max_total_time=S] [-runs=N] [-seed=N] [-max_len=N] [-dict=FILE]
//          [-artifact_prefix=P] [other -flags, ignored] [FILE or DIRECTORY ...]
// The inputs of one seed come in the same order every time: -seed=N repeats a run. An input
// that fails is written to P + "crash-<seed>-<number>" before the run dies.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// The input being run, for the crash handlers; set before each run.
std::vector<std::uint8_t> gInput;
char gCrashPath[4096];

void SaveInput() {
  const int fd = ::open(gCrashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  for (std::size_t done = 0; done < gInput.size();) {
    const ssize_t n = ::write(fd, gInput.data() + done, gInput.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  static const char kSaid[] = "random driver: the failing input is in ";
  [[maybe_unused]] ssize_t ignored = ::write(2, kSaid, sizeof kSaid - 1);
  ignored = ::write(2, gCrashPath, std::strlen(gCrashPath));
  ignored = ::write(2, "\n", 1);
}

void OnCrash(int signal) {
  SaveInput();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A dictionary line: name="value" or "value", with \\, \" and \xNN escapes; # starts a comment.
bool ParseToken(const std::string& line, std::string& token) {
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  if (open == std::string::npos || close <= open || line.find_first_not_of(" \t") == line.find('#')) return false;
  token.clear();
  for (std::size_t i = open + 1; i < close; ++i) {
    if (line[i] != '\\' || i + 1 >= close) {
      token += line[i];
    } else if (line[i + 1] == 'x' && i + 3 < close) {
      token += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      token += line[++i];
    }
  }
  return true;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Maker {
 public:
  Maker(std::uint64_t seed, std::size_t maxLen, std::vector<std::vector<std::uint8_t>> seeds,
        std::vector<std::string> tokens)
      : random_(seed), maxLen_(maxLen), seeds_(std::move(seeds)), tokens_(std::move(tokens)) {}

  std::vector<std::uint8_t> Next() {
    std::vector<std::uint8_t> out;
    const unsigned how = Below(4);
    if (how == 0 || seeds_.empty()) {
      // Tokens and random bytes, mostly short.
      const std::size_t pieces = Below(Below(2) ? 8 : 64);
      for (std::size_t i = 0; i < pieces && out.size() < maxLen_; ++i) Piece(out);
    } else {
      out = seeds_[Below(seeds_.size())];
      if (out.size() > maxLen_) out.resize(maxLen_);
      for (std::size_t n = 1 + Below(how == 1 ? 2 : 8); n > 0; --n) Mutate(out);
    }
    if (out.size() > maxLen_) out.resize(maxLen_);
    return out;
  }

 private:
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }

  void Piece(std::vector<std::uint8_t>& out) {
    if (!tokens_.empty() && Below(3) != 0) {
      const std::string& t = tokens_[Below(tokens_.size())];
      out.insert(out.end(), t.begin(), t.end());
    } else {
      for (std::size_t n = 1 + Below(8); n > 0; --n) out.push_back(static_cast<std::uint8_t>(random_()));
    }
  }

  void Mutate(std::vector<std::uint8_t>& v) {
    const std::size_t at = Below(v.size() + 1);
    switch (Below(6)) {
      case 0:  // a byte changed
        if (!v.empty()) v[Below(v.size())] = static_cast<std::uint8_t>(random_());
        break;
      case 1: {  // a piece put in
        std::vector<std::uint8_t> piece;
        Piece(piece);
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
        break;
      }
      case 2:  // a run taken out
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(at),
                v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), at + 1 + Below(16))));
        break;
      case 3: {  // a run repeated
        if (v.empty()) break;
        const std::size_t from = Below(v.size()), n = 1 + Below(std::min<std::size_t>(64, v.size() - from));
        std::vector<std::uint8_t> run(v.begin() + static_cast<std::ptrdiff_t>(from),
                                      v.begin() + static_cast<std::ptrdiff_t>(from + n));
        for (std::size_t k = Below(4); k > 0; --k)
          v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
        break;
      }
      case 4: {  // the tail of another seed
        const auto& other = seeds_[Below(seeds_.size())];
        v.resize(at);
        v.insert(v.end(), other.begin() + static_cast<std::ptrdiff_t>(Below(other.size() + 1)), other.end());
        break;
      }
      default:  // cut short
        v.resize(at);
        break;
    }
  }

  std::mt19937_64 random_;
  std::size_t maxLen_;
  std::vector<std::vector<std::uint8_t>> seeds_;
  std::vector<std::string> tokens_;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  long long runs = -1;
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::size_t maxLen = 4096;
  std::string prefix;
  std::vector<std::string> tokens;
  std::vector<std::vector<std::uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* flag) {
      const std::string f = std::string(flag) + "=";
      return a.rfind(f, 0) == 0 ? a.substr(f.size()) : std::string();
    };
    if (!value("-max_total_time").empty())
      seconds = std::stod(value("-max_total_time"));
    else if (!value("-runs").empty())
      runs = std::stoll(value("-runs"));
    else if (!value("-seed").empty())
      seed = std::stoull(value("-seed"));
    else if (!value("-max_len").empty())
      maxLen = std::stoul(value("-max_len"));
    else if (!value("-artifact_prefix").empty())
      prefix = value("-artifact_prefix");
    else if (!value("-dict").empty()) {
      std::ifstream in(value("-dict"));
      for (std::string line, token; std::getline(in, line);)
        if (ParseToken(line, token)) tokens.push_back(token);
    } else if (a.rfind("-", 0) == 0) {
      continue;  // a libFuzzer flag this driver has no use for
    } else if (std::filesystem::is_directory(a)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(a))
        if (e.is_regular_file()) seeds.push_back(ReadBytes(e.path()));
    } else {
      seeds.push_back(ReadBytes(a));
    }
  }
  for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(s, OnCrash);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(SaveInput);
  std::fprintf(stderr, "random driver: seed %llu, %zu seed inputs, %zu tokens, %.0f s\n",
               static_cast<unsigned long long>(seed), seeds.size(), tokens.size(), seconds);

  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long long done = 0;
  auto run = [&](std::vector<std::uint8_t> input) {
    std::snprintf(gCrashPath, sizeof gCrashPath, "%scrash-%llu-%lld", prefix.c_str(),
                  static_cast<unsigned long long>(seed), done);
    gInput = std::move(input);
    LLVMFuzzerTestOneInput(gInput.data(), gInput.size());
    ++done;
  };
  for (const auto& s : seeds)
    run(std::vector<std::uint8_t>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(s.size(), maxLen))));
  Maker maker(seed, maxLen, seeds, tokens);
  while ((runs < 0 || done < runs) && std::chrono::steady_clock::now() < end) run(maker.Next());
  std::fprintf(stderr, "random driver: %lld inputs, all passed\n", done);
  return 0;
}
