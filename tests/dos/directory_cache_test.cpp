// Names found without reading a directory whole must be the names its listing gives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <random>
#include <set>

#include "dos/posix_dos.h"
#include "dos/temp_tree.h"

namespace tavix {
namespace {

// Compares two ways of resolving a DOS name: through a directory listing already read, and by
// looking up the single name. Files are created under host names in a temporary tree, and both
// ways must agree on the bytes opened and the name shown.
class DirectoryNames : public testing::TempTreeTest {
 protected:
  // What a DOS layer makes of a typed name: the bytes it opens and the name FindFirst shows.
  static std::string Reached(PosixDos& dos, const std::string& typed) {
    std::string out;
    std::uint16_t handle = 0;
    // A failed open is recorded as text rather than ending the check, so two layers must also
    // agree on the error number.
    if (int error = dos.Open(typed, 0x40, handle)) {
      out = "error " + std::to_string(error);
    } else {
      char text[64];
      std::uint32_t got = 0;
      dos.Read(handle, text, sizeof text, got);
      dos.Close(handle);
      out.assign(text, got);
    }
    FindState state;
    FindEntry found;
    // The mask 0x16 also admits hidden and system entries and directories, so a name that cannot
    // be opened as a file may still be found.
    if (dos.FindFirst(typed, 0x16, state, found) == 0) out += " as " + found.name;
    return out;
  }
  static std::vector<std::string> Names(PosixDos& dos, std::string_view spec, Dos::FindNeeds needs) {
    std::vector<std::string> names;
    FindState state;
    FindEntry found;
    // One state object carries the search from the first call through the following ones, and any
    // nonzero result ends the list.
    for (int e = dos.FindFirstFor(needs, spec, 0x16, state, found); e == 0; e = dos.FindNext(state, found))
      names.push_back(found.name + (found.attr & dosattr::kDirectory ? "/" : ""));
    return names;
  }
  // A listing of a directory changed just now is never kept; one changed long ago is.
  static void Settle(const char* dir) {
    // Sets access and modification time to one minute ago. Adding an entry renews a directory's
    // modification time, so this has to come after the last file is created.
    const struct timespec past[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir, past, 0), 0);
  }
};

TEST_F(DirectoryNames, EveryTypedNameReachesWhatTheListingSays) {
  // The fixed seed makes the generator give the same sequence on each run, so a failing round can
  // be repeated.
  std::mt19937 rnd(15);
  const char* const stems[] = {"readme",    "README",       "ReadMe",   "a",        "A",
                               "long name", "Long Name",    "longer~1", "LONGER~1", "x.TXT",
                               "x.txt",     "newuser.pcbx", ".hidden",  "Sub"};
  const char* const exts[] = {"", ".txt", ".TXT", ".pcb"};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::string dir = "d" + std::to_string(round);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // The set drops repeated names, so the loop draws until nine different ones exist; 14 stems
    // with 4 extensions offer 56.
    std::set<std::string> hosts;
    while (hosts.size() < 9) hosts.insert(std::string(stems[rnd() % std::size(stems)]) + exts[rnd() % std::size(exts)]);
    // Each file contains its own host name, so the bytes read tell which file a typed name
    // reached.
    for (const std::string& h : hosts) Put(dir + "/" + h, h);
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir + "/Readme.Pcb").c_str(), 0644), 0);  // never found, though spelled so
    Settle(dir.c_str());

    PosixDos listed;
    // Lists the directory before any name is tried, so this layer answers with its aliases already
    // handed out. It serves as the reference for the whole round.
    const std::vector<std::string> aliases = Names(listed, dir + "\\*.*", Dos::FindNeeds::kEverything);
    std::vector<std::string> typed(aliases.begin(), aliases.end());
    for (const std::string& h : hosts) {
      // Each host name is tried as it is, in capitals and in a random mix of cases. Names
      // differing only in case may exist side by side, so the choice between them is tested too.
      std::string upper = h, mixed = h;
      for (std::size_t i = 0; i < h.size(); ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(h[i])));
        mixed[i] = rnd() % 2 ? upper[i] : static_cast<char>(std::tolower(static_cast<unsigned char>(h[i])));
      }
      typed.insert(typed.end(), {h, upper, mixed});
    }
    for (const std::string& t : typed) {
      PosixDos fresh;  // nothing read yet: names are looked up one by one
      EXPECT_EQ(Reached(fresh, dir + "\\" + t), Reached(listed, dir + "\\" + t)) << t;
    }
  }
}

TEST_F(DirectoryNames, OpeningByNameHandsOutNoAliases) {
  ASSERT_EQ(::mkdir("Long Folder", 0755), 0);
  Put("Long Folder/longname2.txt", "two");
  PosixDos dos;
  std::uint16_t handle = 0;
  // The typed case differs from the host's in both parts, so this lookup cannot succeed by the
  // exact spelling alone.
  ASSERT_EQ(dos.Open("long folder\\LONGNAME2.TXT", 0x40, handle), 0);
  dos.Close(handle);
  FindState state;
  FindEntry found;
  ASSERT_EQ(dos.FindFirstFor(Dos::FindNeeds::kDetails, "Long Folder\\longname2.txt", 0, state, found), 0);
  EXPECT_EQ(found.size, 3u);
  // Had these given out aliases, the names would keep them now that others sort first.
  Put("Long Folder/longname1.txt", "one");
  // A space sorts before 'e', so this name comes ahead of "Long Folder" and takes LONGFO~1, which
  // leaves LONGFO~2 for the folder.
  Put("Long Fold 0", "");
  EXPECT_EQ(Names(dos, "Long Folder\\*.TXT", Dos::FindNeeds::kEverything),
            (std::vector<std::string>{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
  // Uses the new aliases for both parts of the path and must still arrive at the file written
  // first.
  EXPECT_EQ(Reached(dos, "LONGFO~2\\LONGNA~2.TXT"), "two as LONGNA~2.TXT");
}

TEST_F(DirectoryNames, ASearchForNamesFindsWhatTheFullSearchFinds) {
  Put("New User File.pcb", "long");
  Put("readme", "");
  Put(".hidden", "");
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  // Links count as what they point to: this one is listed as a directory and "toread" as a file,
  // while the dead link and the pipe appear in neither search.
  ASSERT_EQ(::symlink("Sub", "ToSub"), 0);
  ASSERT_EQ(::symlink("readme", "toread"), 0);
  ASSERT_EQ(::symlink("nowhere", "dead"), 0);
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  PosixDos dos;
  for (const char* spec : {"*.*", "*", "*.PCB", "T*", "sub\\*.*"}) {
    const std::vector<std::string> full = Names(dos, spec, Dos::FindNeeds::kEverything);
    EXPECT_EQ(Names(dos, spec, Dos::FindNeeds::kNamesAndKinds), full) << spec;
  }
  // The order follows the bytes of the host names, where capitals precede small letters, so
  // "ToSub" comes before "readme".
  EXPECT_EQ(Names(dos, "*.*", Dos::FindNeeds::kNamesAndKinds),
            (std::vector<std::string>{"./", "../", "HIDDEN~1", "NEWUSE~1.PCB", "SUB/", "TOSUB/", "README", "TOREAD"}));
}

}  // namespace
}  // namespace tavix
