// The hook run before an abrupt end of the process, held under a lock so that the thread that
// ends the process and the hook's owner never meet half-way.
// Relies on the standard library's mutex.
#include "kit/process_end.h"

#include <mutex>
#include <utility>

namespace kit {

namespace {
std::mutex hookMutex;
std::function<void()> processEndHook;
bool hookRan = false;
}  // namespace

void setProcessEndHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(hookMutex);
  processEndHook = std::move(hook);
  hookRan = false;
}

void runProcessEndHook() {
  std::lock_guard<std::mutex> lock(hookMutex);
  if (hookRan || !processEndHook) return;
  hookRan = true;
  processEndHook();
}

}  // namespace kit
