// Replaces a forked child of a test with the built frame runner: SDL's dummy audio driver, the
// arguments as given. For the tests that watch a run through its pid and its output.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Never returns: execs build/quon-frames with `arguments`, or ends the child with status 127.
[[noreturn]] void execQuonFrames(const std::vector<std::string>& arguments);

}  // namespace testsupport
