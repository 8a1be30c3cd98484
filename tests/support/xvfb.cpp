// Xvfb for the tests: -displayfd tells the display number it took, so parallel test processes
// never collide; an exit handler kills it. xdotool types through the XTEST extension.
#include "tests/support/xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

namespace {

pid_t serverPid = 0;

void stopServer() {
  if (serverPid > 0) {
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    serverPid = 0;
  }
}

// The display number Xvfb writes to the pipe once it accepts connections, or -1.
int startServer() {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  serverPid = ::fork();
  if (serverPid < 0) return -1;
  if (serverPid == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // No auto-repeat ("-r"): on a busy machine xdotool can stall between a key's press and its
    // release, and the repeats of a held Escape or Return would reach the next test's dialog.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
             "tcp", "-noreset", "-r", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') text += c;
  ::close(fds[0]);
  if (text.empty()) {
    stopServer();
    return -1;
  }
  std::atexit(stopServer);
  return std::atoi(text.c_str());
}

}  // namespace

bool useVirtualDisplay() {
  static const int display = startServer();
  if (display < 0) return false;
  ::setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  ::unsetenv("SDL_VIDEODRIVER");
  return true;
}

void typeIntoWindowWhenShown(const std::string& title, const std::string& keys) {
  const std::string command = "(w=$(timeout 30 xdotool search --sync --onlyvisible --name '^" +
                              title +
                              "$' | head -n 1) && xdotool mousemove --window \"$w\" 20 5 && "
                              "sleep 0.3 && xdotool key --delay 60 " +
                              keys + ") >/dev/null 2>&1 &";
  std::system(command.c_str());
}

}  // namespace testsupport
