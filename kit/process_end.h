// What must be done before the process ends without returning from main (a failed script call's
// exit, the stop deadline's): the frame runner finishes writing the frames it drew.
// Relies on nothing but the standard library.
//
// setProcessEndHook() installs the one hook (an empty function removes it); it may wait on a
// hook that runs at that moment, so an owner that clears its hook before going may then go.
// runProcessEndHook() runs the hook once, from any thread; a second caller waits until the
// first has finished and then returns without running it again.
#pragma once

#include <functional>

namespace kit {

void setProcessEndHook(std::function<void()> hook);
void runProcessEndHook();

}  // namespace kit
