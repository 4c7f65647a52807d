#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// True when `name` is a valid DOS 8.3 name as it stands (either case): one to eight name
// characters, optionally a dot and one to three extension characters, all of them characters
// DOS accepts in a file name.
bool IsValidShortName(std::string_view name);

// The DOS names of the entries of one directory, given their host names ("." and ".." left
// out), in the same order. A valid 8.3 name shows as itself in upper case; any other, and any
// that clashes in case with another entry, gets an alias such as NEWUSE~1.PCB. Aliases are
// numbered in the byte order of the host names, so the same directory always gets the same
// names.
// `sticky` holds the aliases handed out before in this directory (host name to alias): a name
// found there keeps its alias, and no other name is given one of them, so an alias the user
// has seen keeps naming the same entry while siblings come and go. New aliases are added to it.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames,
                                          std::map<std::string, std::string>* sticky = nullptr);

// DOS wildcard match of a file-name pattern against a DOS name with the semantics of a file
// control block: an 8-character name field and a 3-character extension field, "?" matching
// any character or the padding, "*" filling the rest of its field with "?".
bool MatchesWildcard(std::string_view pattern, std::string_view dosName);

// ASCII upper case; other bytes unchanged.
std::string UpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace tavix
