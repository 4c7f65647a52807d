#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace tavix::testing {

// A mode, owner and group to give a file and to find on it again; the owner and group only
// when the tests run as root, who may give them.
struct Ownership {
  mode_t mode = 0640;
  uid_t uid = 1234;
  gid_t gid = 5678;
  bool root = ::geteuid() == 0;

  void Give(const std::string& path) const {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    }
  }
  void Expect(const std::string& path) const {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
    if (root) {
      EXPECT_EQ(st.st_uid, uid) << path;
      EXPECT_EQ(st.st_gid, gid) << path;
    }
  }
};

}  // namespace tavix::testing
