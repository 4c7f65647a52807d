#include "dos/short_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace tavix {
namespace {

bool IsDosNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-cased DOS characters of `text`, at most `limit` of them.
std::string KeepDosChars(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() == limit) break;
    if (IsDosNameChar(static_cast<unsigned char>(c))) out.push_back(UpperChar(c));
  }
  return out;
}

struct AliasParts {
  std::string base;
  std::string ext;
};

AliasParts AliasPartsOf(std::string_view host) {
  while (!host.empty() && host.front() == '.') host.remove_prefix(1);
  AliasParts parts;
  std::size_t dot = host.rfind('.');
  if (dot == std::string_view::npos) {
    parts.base = KeepDosChars(host, std::string::npos);
  } else {
    parts.base = KeepDosChars(host.substr(0, dot), std::string::npos);
    parts.ext = KeepDosChars(host.substr(dot + 1), 3);
  }
  if (parts.base.empty()) parts.base = "_";
  return parts;
}

// The lowest free alias of each name: its base cut to make room for "~N", N from 1 up, and
// its extension. All N of one digit count share a cut base, so names of a common prefix
// compete for the same numbers; the next number worth trying is kept per cut base, digit
// count and extension, and since the set of used names only grows, no number is tried twice.
class AliasNumbers {
 public:
  explicit AliasNumbers(std::unordered_set<std::string>& used) : used_(used) {}

  std::string Take(const AliasParts& parts) {
    std::uint64_t first = 1, last = 9;
    for (std::size_t digits = 1;; ++digits, first = last + 1, last = last * 10 + 9) {
      const std::string base = parts.base.substr(0, 8 - std::min<std::size_t>(digits + 1, 8));
      std::string key = base;
      key.append(1, '\0').append(parts.ext).append(1, '\0').append(std::to_string(digits));
      std::uint64_t& next = next_.try_emplace(std::move(key), first).first->second;
      for (; next <= last; ++next) {
        std::string alias = base + "~" + std::to_string(next);
        if (!parts.ext.empty()) alias += "." + parts.ext;
        if (used_.insert(alias).second) {
          ++next;
          return alias;
        }
      }
    }
  }

 private:
  std::unordered_set<std::string>& used_;
  std::unordered_map<std::string, std::uint64_t> next_;
};

// The 11 characters of a file control block: name padded to 8, extension padded to 3.
std::array<char, 11> FcbFields(std::string_view text) {
  std::array<char, 11> fcb;
  fcb.fill(' ');
  if (text == "." || text == "..") {
    std::copy(text.begin(), text.end(), fcb.begin());
    return fcb;
  }
  std::size_t dot = text.find('.');
  std::string_view fields[2] = {text.substr(0, dot),
                                dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1)};
  const std::size_t start[2] = {0, 8}, width[2] = {8, 3};
  for (int f = 0; f < 2; ++f) {
    std::size_t i = 0;
    for (char c : fields[f]) {
      if (i == width[f]) break;
      if (c == '*') {
        std::fill(fcb.begin() + start[f] + i, fcb.begin() + start[f] + width[f], '?');
        break;
      }
      fcb[start[f] + i++] = UpperChar(c);
    }
  }
  return fcb;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperChar(x) == UpperChar(y); });
}

bool IsValidShortName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return IsDosNameChar(static_cast<unsigned char>(c)); });
  };
  return valid(base) && valid(ext);
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames,
                                          std::map<std::string, std::string>* sticky) {
  const std::size_t n = hostNames.size();
  std::vector<std::string> dos(n);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });

  std::map<std::string, std::vector<std::size_t>> byUpper;
  for (std::size_t i : order)
    if (IsValidShortName(hostNames[i])) byUpper[UpperAscii(hostNames[i])].push_back(i);

  std::unordered_set<std::string> used;
  used.reserve(n + (sticky ? sticky->size() : 0));
  for (auto& [upper, group] : byUpper) {
    for (std::size_t i : group) {
      // In a clash only the entry already spelled in upper case may keep the name.
      if (group.size() == 1 || hostNames[i] == upper) {
        dos[i] = upper;
        used.insert(upper);
      }
    }
  }
  // Aliases handed out before stay with their names and are never given to another.
  if (sticky) {
    for (std::size_t i : order) {
      if (!dos[i].empty()) continue;
      auto it = sticky->find(hostNames[i]);
      if (it != sticky->end() && !used.count(it->second)) {
        dos[i] = it->second;
        used.insert(it->second);
      }
    }
    for (const auto& [host, alias] : *sticky) used.insert(alias);
  }
  AliasNumbers numbers(used);
  for (std::size_t i : order) {
    if (!dos[i].empty()) continue;
    dos[i] = numbers.Take(AliasPartsOf(hostNames[i]));
    if (sticky) (*sticky)[hostNames[i]] = dos[i];
  }
  return dos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view dosName) {
  std::array<char, 11> p = FcbFields(pattern), name = FcbFields(dosName);
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != name[i]) return false;
  return true;
}

}  // namespace tavix
