#include "dos/short_names.h"

#include <gtest/gtest.h>

namespace tavix {
namespace {

TEST(ShortNames, ValidNamesShowInUpperCaseOthersGetAliases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"welcome", "WELCOME"},
      {"Gen.pcb", "GEN.PCB"},
      {"A-B_C!~1", "A-B_C!~1"},
      {"newuser.pcbx", "NEWUSE~1.PCB"},
      {"longername", "LONGER~1"},
      {"my file.txt", "MYFILE~1.TXT"},
      {"a.b.c", "AB~1.C"},
      {".bashrc", "BASHRC~1"},
      {"name.", "NAME~1"},
      {"caf\xc3\xa9.txt", "CAF~1.TXT"},
      {"\xc3\xa9", "_~1"},
      {"x+y.t;t", "XY~1.TT"},
  };
  for (const auto& [host, dos] : cases) {
    EXPECT_EQ(AssignShortNames({host}), std::vector<std::string>{dos}) << host;
  }
}

TEST(ShortNames, AliasesAreNumberedInHostNameOrderAndAvoidExistingNames) {
  // Input order must not matter; NEWUSE~1.PCB is taken by a real file.
  std::vector<std::string> hosts = {"newuser2.pcbx", "NEWUSE~1.PCB", "newuser1.pcbx"};
  EXPECT_EQ(AssignShortNames(hosts),
            (std::vector<std::string>{"NEWUSE~3.PCB", "NEWUSE~1.PCB", "NEWUSE~2.PCB"}));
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
      {"*.*", "README", true},      {"*.*", "GEN.PCB", true},     {"*.*", ".", true},
      {"*", "README", true},        {"*", "GEN.PCB", false},      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},     {"*.txt", "A.TXT", true},     {"?????.*", "ABCDE.X", true},
      {"?????.*", "ABC", true},     {"?????.*", "ABCDEF", false}, {"A*B.PCB", "AXYZ.PCB", true},
      {"WELCOME", "WELCOME", true}, {"WELCOME", "WELCOMEX", false}, {"GEN.P?B", "GEN.PCB", true},
      {"GEN.P?", "GEN.PCB", false}, {"*.", "README", true},       {"*.", "A.B", false},
      {"README.*", "README", true}, {"*.?", "A.B", true},          {"LONGERNAME.TXT", "LONGERNA.TXT", true},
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
