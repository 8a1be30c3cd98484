// The line a fatal signal leaves, in forked children: what the thread was doing (on a thread
// with nothing of its own, what the main thread was doing), then the end that the signal gives
// anyway. Relies on POSIX fork and kit/activity.
#include "kit/fatal_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/activity.h"

namespace {

struct Ending {
  int status = 0;  // as waitpid gives it
  std::string output;
};

// Runs `child` in a forked process, after catchFatalSignals(), with its standard error in
// `output`; the child exits 0 when `child` returns.
Ending runChild(void (*child)()) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], 2);
    close(ends[0]);
    close(ends[1]);
    kit::catchFatalSignals();
    child();
    _exit(0);
  }
  close(ends[1]);
  Ending ending;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    ending.output.append(buffer, std::size_t(n));
  close(ends[0]);
  waitpid(pid, &ending.status, 0);
  return ending;
}

volatile int depth = 0;

// A recursion that the compiler cannot turn into a loop, until the stack runs out.
int overflow(int n) {
  volatile char frame[512];
  frame[0] = char(n);
  if (depth < 0) return 0;
  return overflow(n + 1) + frame[0];
}

}  // namespace

TEST(FatalSignalTest, TheLineNamesWhatTheProgramWasDoingAndTheSignalEndsTheProcess) {
  struct Case {
    const char* what;
    void (*child)();
    int signal;
    const char* line;
  };
  const Case cases[] = {
      {"a fault from a stack that overflowed, inside a script's call",
       [] {
         const kit::Activity call({"in script ", "demo.s", "'s call ", "setup"},
                                  kit::Activity::ScriptCall);
         const kit::Activity work({"while compiling shaders ", "a.vert", " and ", "a.frag"});
         overflow(0);
       },
       SIGSEGV,
       "Fatal signal SIGSEGV while compiling shaders a.vert and a.frag, in script demo.s's call "
       "setup\n"},
      {"an abort on a thread of its own",
       [] {
         const kit::Activity call({"in script demo.s's call draw"}, kit::Activity::ScriptCall);
         std::thread([] {
           const kit::Activity writing({"while writing frame ", "frames/frame-1.00.png"});
           std::abort();
         }).join();
       },
       SIGABRT, "Fatal signal SIGABRT while writing frame frames/frame-1.00.png\n"},
      // One sent to the process may land on any thread; one with nothing of its own names the
      // main thread's work.
      {"a signal sent to a thread with no activity",
       [] {
         const kit::Activity call({"in script demo.s's call draw"}, kit::Activity::ScriptCall);
         std::thread([] { raise(SIGBUS); }).join();
       },
       SIGBUS, "Fatal signal SIGBUS in script demo.s's call draw\n"},
      {"nothing going on", [] { raise(SIGILL); }, SIGILL, "Fatal signal SIGILL\n"},
      {"finished work is forgotten",
       [] {
         { const kit::Activity done({"while loading asset ", "demo.s"}); }
         raise(SIGFPE);
       },
       SIGFPE, "Fatal signal SIGFPE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending ending = runChild(c.child);
    EXPECT_EQ(ending.output.substr(0, ending.output.find('\n') + 1), c.line) << ending.output;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer's handler, which had the signal before, reports it and exits.
    EXPECT_FALSE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0);
#else
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == c.signal)
        << ending.status << "\n"
        << ending.output;
    EXPECT_EQ(ending.output, c.line);
#endif
  }
}
