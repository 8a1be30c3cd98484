// Replaces a forked child of a test with the built frame runner (see frames_exec.h).
// Used in the child right after fork(), its standard streams already set up.
#include "tests/support/frames_exec.h"

#include <unistd.h>

#include <cstdlib>

namespace testsupport {

void execQuonFrames(const std::vector<std::string>& arguments) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<char*> argv{const_cast<char*>(QUON_BINARY_DIR "/quon-frames")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace testsupport
