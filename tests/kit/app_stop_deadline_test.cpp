// The stop deadline on its own, in forked children: a script stretch past it ends the process
// with its line and the process-end hook, and nothing else is ever cut. Relies on POSIX fork.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "kit/activity.h"
#include "kit/app/stop_deadline.h"
#include "kit/process_end.h"

namespace {

void say(const char* text) {
  if (write(2, text, std::strlen(text)) < 0) _exit(125);
}

void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct Ending {
  int status = -1;  // the exit status; -1 when it had not ended 20 s later and was killed
  std::string output;
};

// Runs `child` in a forked process with its standard error in `output`; the child exits 0 when
// `child` returns.
Ending runChild(void (*child)()) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    kit::setProcessEndHook([] { say("hook ran\n"); });
    kit::app::startStopDeadline();
    child();
    _exit(0);
  }
  close(pipeEnds[1]);
  Ending ending;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  int status = 0;
  bool ended = false;
  while (!ended && Clock::now() < deadline) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) sleepSeconds(0.02);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    ending.status = WEXITSTATUS(status);
  }
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    ending.output.append(buffer, n);
  close(pipeEnds[0]);
  return ending;
}

TEST(StopDeadlineTest, OnlyAScriptStillRunningASecondAfterTheRequestIsCut) {
  struct Case {
    const char* what;
    void (*child)();
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"script that never returns",
       [] {
         kit::app::setRunningScript("outer.s");
         kit::app::setRunningScript("stuck.s");
         kit::app::requestStopDeadline();
         for (;;) sleepSeconds(1);
       },
       1, "Script stuck.s did not stop; the process ends at once\nhook ran\n"},
      // A script stuck in the host's work that it called: the line names that too.
      {"script stuck in the host's work",
       [] {
         const kit::Activity call({"in script stuck.s's call draw"}, kit::Activity::ScriptCall);
         const kit::Activity work({"while compiling shaders ", "a.vert", " and ", "a.frag"});
         kit::app::setRunningScript("stuck.s");
         kit::app::requestStopDeadline();
         for (;;) sleepSeconds(1);
       },
       1,
       "Script stuck.s did not stop while compiling shaders a.vert and a.frag; the process ends "
       "at once\nhook ran\n"},
      // Work outside scripts after the request, a shutdown say, takes the time it takes.
      {"script that returned",
       [] {
         kit::app::setRunningScript("brief.s");
         kit::app::requestStopDeadline();
         kit::app::setRunningScript(nullptr);
         sleepSeconds(2.5);
       },
       0, ""},
      // A new launch forgets the last one's request.
      {"request taken back",
       [] {
         kit::app::requestStopDeadline();
         kit::app::cancelStopDeadline();
         kit::app::setRunningScript("after.s");
         sleepSeconds(2.5);
       },
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending ending = runChild(c.child);
    EXPECT_EQ(ending.status, c.status);
    EXPECT_EQ(ending.output, c.output);
  }
}

}  // namespace
