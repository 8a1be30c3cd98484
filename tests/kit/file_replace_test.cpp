// Whole-file replacement: a reader that opened the old file keeps all of it, the name gives all of
// the new one, and a write that fails leaves the old file and no temporary beside it.
// Relies on scratch folders and a file-size limit standing in for a full disk.
#include "kit/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using kit::Buffer;

namespace {

std::size_t filesIn(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file();
  return count;
}

Buffer readFd(int fd) {
  Buffer bytes(1 << 16);
  ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

TEST(FileReplaceTest, ReaderOfTheOldFileKeepsAllOfIt) {
  testsupport::TempDir dir("file_replace");
  const fs::path path = dir / "chick.mesh";
  const Buffer old = testsupport::randomBytes(30000, 1), fresh = testsupport::randomBytes(500, 2);
  ASSERT_TRUE(kit::replaceFile(path, old));
  int reader = open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(kit::replaceFile(path, fresh));
  EXPECT_TRUE(readFd(reader) == old);
  close(reader);
  EXPECT_TRUE(testsupport::readFile(path) == fresh);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(FileReplaceTest, FailedWriteLeavesTheOldFile) {
  testsupport::TempDir dir("file_replace");
  const fs::path path = dir / "chick.data";
  const Buffer old = testsupport::randomBytes(1000, 3);
  ASSERT_TRUE(kit::replaceFile(path, old));
  EXPECT_FALSE(kit::replaceFile(dir / "no-such-folder" / "x.mesh", old));

  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = 4096;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool replaced = kit::replaceFile(path, testsupport::randomBytes(9000, 4));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(replaced);
  EXPECT_TRUE(testsupport::readFile(path) == old);
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

}  // namespace
