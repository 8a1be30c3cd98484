// The stop deadline's thread: it sleeps on a semaphore until a stop is asked for, then looks
// every few milliseconds whether the main thread is still in one stretch of script work past
// the deadline. Relies on POSIX semaphores and clocks, _exit, kit/process_end and kit/activity.
#include "kit/app/stop_deadline.h"

#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "kit/activity.h"
#include "kit/process_end.h"

namespace kit::app {

namespace {

constexpr std::int64_t kDeadlineNanoseconds = 1000000000;
constexpr auto kCheckEvery = std::chrono::milliseconds(50);
constexpr std::size_t kNameSize = 256;

// Read on the monotonic clock directly, which a signal handler may do.
std::int64_t nowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

pid_t startedIn = 0;
sem_t woken;
std::atomic<bool> requested{false};
std::atomic<std::int64_t> requestedAt{0};
static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<std::int64_t>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

std::mutex runningMutex;
char runningName[kNameSize] = "";
bool running = false;
std::int64_t runningSince = 0;

[[noreturn]] void endProcess(const char* name) {
  // The script may be stuck in work of the host's that it called, which the line names too.
  char work[512];
  describeSharedWork(work, sizeof work);
  const std::string line = std::string("Script ") + name + " did not stop" +
                           (work[0] ? std::string(" ") + work : std::string()) +
                           "; the process ends at once\n";
  // The line goes out before the hook, which may take a while.
  if (write(2, line.data(), line.size()) < 0) {
  }
  runProcessEndHook();
  _exit(1);
}

// True with the stuck script's name in `name` once the running stretch is past the deadline.
bool pastDeadline(char* name) {
  std::lock_guard<std::mutex> lock(runningMutex);
  if (!running) return false;
  const std::int64_t since = std::max(runningSince, requestedAt.load());
  if (nowNanoseconds() - since < kDeadlineNanoseconds) return false;
  std::memcpy(name, runningName, kNameSize);
  return true;
}

void watch() {
  char name[kNameSize];
  for (;;) {
    while (sem_wait(&woken) != 0 && errno == EINTR) {
    }
    while (requested.load()) {
      if (pastDeadline(name)) endProcess(name);
      std::this_thread::sleep_for(kCheckEvery);
    }
  }
}

}  // namespace

void startStopDeadline() {
  // A forked child has none of its parent's threads: it starts its own.
  if (startedIn == getpid()) return;
  startedIn = getpid();
  shareActivities();
  requested.store(false);
  sem_init(&woken, 0, 0);
  std::thread(watch).detach();
}

void requestStopDeadline() {
  // Asked again and again while the first request waits, the deadline stays the first one's.
  if (requested.load()) return;
  requestedAt.store(nowNanoseconds());
  if (!requested.exchange(true)) sem_post(&woken);
}

void cancelStopDeadline() {
  requested.store(false);
}

void setRunningScript(const char* name) {
  std::lock_guard<std::mutex> lock(runningMutex);
  if (!name) {
    running = false;
    return;
  }
  if (!running) runningSince = nowNanoseconds();
  running = true;
  std::strncpy(runningName, name, kNameSize - 1);
  runningName[kNameSize - 1] = '\0';
}

}  // namespace kit::app
