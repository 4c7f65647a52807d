#include "dos/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

namespace tavix {
namespace {

TEST(ShortNames, ValidNamesShowInUpperCaseOthersGetAliases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"welcome", "WELCOME"},     {"Gen.pcb", "GEN.PCB"},
      {"A-B_C!~1", "A-B_C!~1"},   {"newuser.pcbx", "NEWUSE~1.PCB"},
      {"longername", "LONGER~1"}, {"my file.txt", "MYFILE~1.TXT"},
      {"a.b.c", "AB~1.C"},        {".bashrc", "BASHRC~1"},
      {"name.", "NAME~1"},        {"caf\xc3\xa9.txt", "CAF~1.TXT"},
      {"\xc3\xa9", "_~1"},        {"x+y.t;t", "XY~1.TT"},
  };
  for (const auto& [host, dos] : cases) {
    EXPECT_EQ(AssignShortNames({host}), std::vector<std::string>{dos}) << host;
  }
}

TEST(ShortNames, AliasesAreNumberedInHostNameOrderAndAvoidExistingNames) {
  // Input order must not matter; NEWUSE~1.PCB is taken by a real file.
  std::vector<std::string> hosts = {"newuser2.pcbx", "NEWUSE~1.PCB", "newuser1.pcbx"};
  EXPECT_EQ(AssignShortNames(hosts), (std::vector<std::string>{"NEWUSE~3.PCB", "NEWUSE~1.PCB", "NEWUSE~2.PCB"}));
}

TEST(ShortNames, TenthAliasShortensTheBase) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 10; ++i) hosts.push_back("longname" + std::to_string(i));
  std::vector<std::string> dos = AssignShortNames(hosts);
  EXPECT_EQ(dos[0], "LONGNA~1");
  EXPECT_EQ(dos[9], "LONGN~10");
}

TEST(ShortNames, CaseClashKeepsOnlyTheUpperCaseSpelling) {
  EXPECT_EQ(AssignShortNames({"readme", "README", "ReadMe"}),
            (std::vector<std::string>{"README~2", "README", "README~1"}));
  // Without an upper-case spelling every clashing entry gets an alias.
  EXPECT_EQ(AssignShortNames({"a.txt", "A.txt"}), (std::vector<std::string>{"A~2.TXT", "A~1.TXT"}));
}

TEST(ShortNames, ValidShortNames) {
  for (const char* name : {"A", "ABCDEFGH.TXT", "a.b", "{}.~"}) EXPECT_TRUE(IsValidShortName(name)) << name;
  for (const char* name : {"", ".", "..", ".x", "ABCDEFGHI", "A.TEXT", "A.", "A.B.C", "A B", "A+B", "\xe9"})
    EXPECT_FALSE(IsValidShortName(name)) << name;
}

TEST(ShortNames, WildcardsHaveFileControlBlockSemantics) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README", true},      {"*.*", "GEN.PCB", true},       {"*.*", ".", true},
      {"*", "README", true},        {"*", "GEN.PCB", false},        {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},     {"*.txt", "A.TXT", true},       {"?????.*", "ABCDE.X", true},
      {"?????.*", "ABC", true},     {"?????.*", "ABCDEF", false},   {"A*B.PCB", "AXYZ.PCB", true},
      {"WELCOME", "WELCOME", true}, {"WELCOME", "WELCOMEX", false}, {"GEN.P?B", "GEN.PCB", true},
      {"GEN.P?", "GEN.PCB", false}, {"*.", "README", true},         {"*.", "A.B", false},
      {"README.*", "README", true}, {"*.?", "A.B", true},           {"LONGERNAME.TXT", "LONGERNA.TXT", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

TEST(ShortNameTest, AliasesStayWithTheirNamesWhileSiblingsComeAndGo) {
  std::map<std::string, std::string> sticky;
  auto first = AssignShortNames({"New Users.pcb", "New Way.pcb"}, &sticky);
  EXPECT_EQ(first[0], "NEWUSE~1.PCB");
  // A sibling that sorts first arrives, and another name goes.
  auto later = AssignShortNames({"New Use A.pcb", "New Users.pcb"}, &sticky);
  EXPECT_EQ(later[1], "NEWUSE~1.PCB");  // still the name the user saw
  EXPECT_EQ(later[0], "NEWUSE~2.PCB");
  auto again = AssignShortNames({"New Use B.pcb", "New Users.pcb"}, &sticky);
  EXPECT_EQ(again[0], "NEWUSE~3.PCB");  // the departed name's alias is not handed on
  // Without the record of earlier aliases the numbering would have moved.
  EXPECT_EQ(AssignShortNames({"New Use A.pcb", "New Users.pcb"})[1], "NEWUSE~2.PCB");
  // A real name that takes a remembered alias keeps it; the alias's owner gets a new one.
  auto taken = AssignShortNames({"New Users.pcb", "newuse~1.pcb"}, &sticky);
  EXPECT_EQ(taken, (std::vector<std::string>{"NEWUSE~4.PCB", "NEWUSE~1.PCB"}));
  EXPECT_EQ(AssignShortNames({"New Users.pcb"}, &sticky)[0], "NEWUSE~4.PCB");
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

// The assignment as first written: every name tries ~1, ~2, ... against all names taken so
// far. Slow for many names of one prefix, plainly right, and the names it gives are the ones
// users have seen; the fast assignment must give the very same.
namespace reference {

bool DosChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string Keep(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() == limit) break;
    if (DosChar(static_cast<unsigned char>(c))) out.push_back(UpperAscii(std::string(1, c))[0]);
  }
  return out;
}

std::vector<std::string> Assign(const std::vector<std::string>& hosts, std::map<std::string, std::string>* sticky) {
  std::vector<std::string> dos(hosts.size());
  std::vector<std::size_t> order(hosts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hosts[a] < hosts[b]; });
  std::map<std::string, std::vector<std::size_t>> byUpper;
  for (std::size_t i : order)
    if (IsValidShortName(hosts[i])) byUpper[UpperAscii(hosts[i])].push_back(i);
  std::set<std::string> used;
  for (auto& [upper, group] : byUpper)
    for (std::size_t i : group)
      if (group.size() == 1 || hosts[i] == upper) used.insert(dos[i] = upper);
  if (sticky) {
    for (std::size_t i : order) {
      auto it = sticky->find(hosts[i]);
      if (dos[i].empty() && it != sticky->end() && !used.count(it->second)) used.insert(dos[i] = it->second);
    }
    for (const auto& [host, alias] : *sticky) used.insert(alias);
  }
  for (std::size_t i : order) {
    if (!dos[i].empty()) continue;
    std::string_view host = hosts[i];
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    const std::size_t dot = host.rfind('.');
    std::string base = Keep(host.substr(0, dot), std::string::npos);
    const std::string ext = dot == std::string_view::npos ? "" : Keep(host.substr(dot + 1), 3);
    if (base.empty()) base = "_";
    for (unsigned number = 1;; ++number) {
      const std::string tail = "~" + std::to_string(number);
      std::string alias = base.substr(0, 8 - std::min<std::size_t>(tail.size(), 8)) + tail;
      if (!ext.empty()) alias += "." + ext;
      if (used.insert(alias).second) {
        if (sticky) (*sticky)[hosts[i]] = alias;
        dos[i] = alias;
        break;
      }
    }
  }
  return dos;
}

}  // namespace reference

// Names that crowd a few prefixes, clash in case, look like aliases or are no DOS names at all.
std::string RandomName(std::mt19937& rnd) {
  static const char* const kStems[] = {"longname",    "LongName", "file", "FILE",     "a",
                                       "new user",    "readme",   "x~1",  "LONGNA~1", ".hidden",
                                       "caf\xc3\xa9", "my+file",  "f"};
  static const char* const kExts[] = {"", ".txt", ".TXT", ".pcb", ".pcbx", ".", ".a.b", ".Tx"};
  std::string name = kStems[rnd() % std::size(kStems)];
  if (rnd() % 4 != 0) name += std::to_string(rnd() % (rnd() % 2 ? 12 : 1500));
  return name + kExts[rnd() % std::size(kExts)];
}

TEST(ShortNames, GiveTheSameAliasesAsTheStraightforwardSearch) {
  std::mt19937 rnd(8);
  for (int directory = 0; directory < 60; ++directory) {
    std::set<std::string> names;
    const int size = directory % 10 == 0 ? 1200 : static_cast<int>(rnd() % 200);
    while (static_cast<int>(names.size()) < size) names.insert(RandomName(rnd));
    std::vector<std::string> hosts(names.begin(), names.end());
    std::shuffle(hosts.begin(), hosts.end(), rnd);
    ASSERT_EQ(AssignShortNames(hosts), reference::Assign(hosts, nullptr)) << "directory " << directory;

    // The same directory over a run: names come and go, the remembered aliases grow.
    std::map<std::string, std::string> fast, slow;
    for (int generation = 0; generation < 4; ++generation) {
      ASSERT_EQ(AssignShortNames(hosts, &fast), reference::Assign(hosts, &slow))
          << "directory " << directory << " generation " << generation;
      ASSERT_EQ(fast, slow);
      hosts.erase(hosts.begin(), hosts.begin() + static_cast<std::ptrdiff_t>(hosts.size() / 3));
      for (int k = 0; k < size / 2 + 1; ++k) hosts.push_back(RandomName(rnd));
      std::sort(hosts.begin(), hosts.end());
      hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    }
  }
}

TEST(ShortNames, ManyNamesOfOnePrefixCountOnPastNine) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 1200; ++i) hosts.push_back("file" + std::to_string(10000 + i) + ".txt");
  const std::vector<std::string> dos = AssignShortNames(hosts);
  EXPECT_EQ(dos[0], "FILE10~1.TXT");
  EXPECT_EQ(dos[9], "FILE1~10.TXT");   // FILE10~1 to ~9 are taken
  EXPECT_EQ(dos[99], "FILE~100.TXT");  // and FILE1~10 to ~99
  EXPECT_EQ(std::set<std::string>(dos.begin(), dos.end()).size(), hosts.size());
}

}  // namespace
}  // namespace tavix
