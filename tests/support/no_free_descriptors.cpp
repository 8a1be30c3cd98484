// Exhausts the process's file descriptors: the limit drops to just above the highest open one
// and every free number below it is taken by a duplicate. Relies on /proc/self/fd.
#include "tests/support/no_free_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

NoFreeFileDescriptors::NoFreeFileDescriptors() {
  getrlimit(RLIMIT_NOFILE, &saved_);
  // Something to duplicate, whether or not standard input is open.
  const int base = open("/dev/null", O_RDONLY);
  if (base >= 0) held_.push_back(base);
  int highest = 2;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec))
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  struct rlimit limit = saved_;
  limit.rlim_cur = static_cast<rlim_t>(highest) + 1;
  setrlimit(RLIMIT_NOFILE, &limit);
  for (int fd; base >= 0 && (fd = dup(base)) >= 0;) held_.push_back(fd);
}

NoFreeFileDescriptors::~NoFreeFileDescriptors() {
  for (int fd : held_) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved_);
}

}  // namespace testsupport
