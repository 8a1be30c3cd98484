// Xvfb for the tests: -displayfd tells the display number it took, so parallel test processes
// never collide; an exit handler kills it. xdotool types through the XTEST extension.
#include "tests/support/xvfb.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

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
    // The server goes with the process that started it, however that ends (a death test's
    // _exit included), and so never keeps that process's output open.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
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

namespace {

// Shell lines that wait for a visible top-level window titled $1 and set w to it. The window is
// looked for by xwininfo, which reads a title of any encoding: xdotool's search misses one set
// as UTF-8, as SDL sets it once GTK has switched the process to a UTF-8 locale.
const char* const kWaitForWindow = R"(
  for i in $(seq 300); do
    for w in $(xwininfo -root -children | awk -v t="\"$1\":" 'index($0, t) {print $1}'); do
      xwininfo -id "$w" | grep -q IsViewable && break 2
    done
    w=; sleep 0.1
  done
  [ -n "$w" ] || exit 1
)";

// Shell lines that then put the pointer over window w and give it the keyboard. A window can
// still be moving when it first shows (SDL places its window after mapping it), and a pointer
// left outside it sends the keys to the root window, so the pointer is moved into the window
// until it stays inside it.
const char* const kFocusWindow = R"(
  for i in $(seq 50); do
    xdotool mousemove --window "$w" 20 5; sleep 0.3
    eval $(xdotool getwindowgeometry --shell "$w" | sed s/^/W/)
    eval $(xdotool getmouselocation --shell)
    [ "$X" -ge "$WX" ] && [ "$X" -lt $((WX + WWIDTH)) ] && [ "$Y" -ge "$WY" ] &&
      [ "$Y" -lt $((WY + WHEIGHT)) ] && break
  done
  xdotool windowfocus "$w"; sleep 0.1
  shift
)";

// Runs `script` in the background with the title as $1 and the keys as the further arguments,
// once the window shows (and, when `focus` is set, has the keyboard); descriptor 3 is the
// caller's standard error.
void runInBackground(const std::string& script, const std::string& title, const std::string& keys,
                     bool focus = true) {
  const std::string lines =
      std::string(kWaitForWindow) + (focus ? kFocusWindow : "shift\n") + script;
  const std::string command = "sh -c " + shellQuoted(lines) + " sh " + shellQuoted(title) + " " +
                              keys + " 3>&2 >/dev/null 2>&1 &";
  std::system(command.c_str());
}

}  // namespace

void typeIntoWindowWhenShown(const std::string& title, const std::string& keys) {
  runInBackground(R"(xdotool key --delay 60 "$@")", title, keys);
}

void typeIntoWindowWhenShownSaying(const std::string& title, const std::string& line,
                                   const std::string& keys) {
  runInBackground("echo " + shellQuoted(line) + R"( >&3; xdotool key --delay 60 "$@")", title,
                  keys);
}

void pressUnfocusedWhenShownSaying(const std::string& title, const std::string& line,
                                   const std::string& keys) {
  // The pointer goes below and to the right of the window, over whatever lies there.
  runInBackground("eval $(xdotool getwindowgeometry --shell \"$w\" | sed s/^/W/); echo " +
                      shellQuoted(line) +
                      R"( >&3; sleep 0.5
    xdotool mousemove $((WX + WWIDTH + 40)) $((WY + WHEIGHT + 40)); sleep 0.3
    xdotool key --delay 60 "$@")",
                  title, keys, false);
}

void signalWhenWindowShownSaying(const std::string& title, const std::string& line, int signal) {
  runInBackground("echo " + shellQuoted(line) + " >&3; sleep 0.5; kill -" + std::to_string(signal) +
                      " " + std::to_string(::getpid()),
                  title, "", false);
}

void pressUntilWindowCloses(const std::string& title, const std::string& key) {
  runInBackground(R"(
    for i in $(seq 60); do
      xwininfo -id "$w" >/dev/null 2>&1 || exit 0
      xdotool key "$@"; sleep 0.5
    done)",
                  title, key);
}

}  // namespace testsupport
