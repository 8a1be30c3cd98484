// Stopping the real frame runner with SIGTERM and SIGINT: a script that loops for ever is ended
// with a failure status and a line naming it, a run cut short says so, and the package stays
// whole for the next run. Relies on build/quon-frames, the repository's assets and POSIX fork.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/frame_image.h"
#include "tests/support/frames_exec.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Writes the timeline script as an edit that the package must take: its time lies `ahead`
// seconds in the future, past the time that an earlier run stored for it, whose clock may still
// be in the same second.
void editTimeline(const fs::path& folder, const std::string& text, int ahead) {
  const fs::path path = folder / "assets" / "demo.s";
  testsupport::writeFile(path, text);
  fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(ahead));
}

std::string readText(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Starts quon-frames in `folder` with its output in `log`, waits until the log shows `marker`,
// sends `signal` and gives the exit status (-1 when it had not ended 20 s later and was killed).
// With `openStdin` its standard input is a pipe that stays open and empty until it has ended.
// `afterSignal` gets the seconds from the signal to the end.
int runUntilSignalled(const fs::path& folder, const fs::path& log,
                      const std::vector<std::string>& arguments, const std::string& marker,
                      int signal, bool openStdin = false, double* afterSignal = nullptr) {
  // The log of an earlier run must not be taken for this one's.
  fs::remove(log);
  int input[2] = {-1, -1};
  if (openStdin && pipe(input) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    FILE* out = std::fopen(log.c_str(), "w");
    if (!out) _exit(126);
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
    if (openStdin) {
      dup2(input[0], 0);
      close(input[0]);
      close(input[1]);
    }
    testsupport::execQuonFrames(arguments);
  }
  if (openStdin) close(input[0]);
  using Clock = std::chrono::steady_clock;
  // Setup and the package's first filling may take long on a loaded machine; after the signal
  // the program has a second to end, given many.
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool sent = false, ended = false;
  Clock::time_point sentAt;
  while (!ended && Clock::now() < deadline) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (ended && afterSignal)
      *afterSignal = std::chrono::duration<double>(Clock::now() - sentAt).count();
    if (!ended && !sent && readText(log).find(marker) != std::string::npos) {
      kill(child, signal);
      sent = true;
      sentAt = Clock::now();
      deadline = Clock::now() + std::chrono::seconds(20);
    }
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(sent ? 5 : 20));
  }
  if (openStdin) close(input[1]);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A crash (here a SIGSEGV sent from outside, which may land on any of its threads) leaves one line
// naming what the program was doing, and the process ends by that signal.
TEST(StopTest, AFatalSignalNamesWhatTheProgramWasDoing) {
  testsupport::TempDir folder("stop");
  fs::create_directories(folder / "assets");
  const fs::path log = folder / "log.txt";
  editTimeline(folder.path(),
               "function draw(t)\n  app.print('looping')\n  while true do end\nend\n", 10);
  const int status =
      runUntilSignalled(folder.path(), log, {"--size", "96x54", "--no-aa"}, "looping", SIGSEGV);
  const std::string text = readText(log);
  EXPECT_NE(text.find("\nFatal signal SIGSEGV in script demo.s's call draw\n"), std::string::npos)
      << text;
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer's handler, which had the signal before, reports it and exits.
  EXPECT_NE(status, 0) << text;
#else
  EXPECT_EQ(status, -1) << text;
#endif
}

TEST(StopTest, SignalsEndLoopingScriptsAndCutShortRunsAndTheNextRunFindsThePackageWhole) {
  testsupport::TempDir folder("stop");
  fs::create_directories(folder / "assets");
  const fs::path log = folder / "log.txt";
  struct Case {
    const char* demo;
    int signal;
  };
  // A loop in the top level, before any effect is loaded; one in a __newindex that the host's
  // write of the timeline's callbacks runs; then one in draw, once every effect has filled the
  // package, that a pcall around it would keep going.
  const Case cases[] = {
      {"app.print('looping')\nwhile true do end\n", SIGTERM},
      {"function draw(t) end\napp.print('looping')\n"
       "setmetatable(_G, {__newindex = function() while true do end end})\n",
       SIGTERM},
      {"function draw(t)\n  app.print('looping')\n"
       "  while true do pcall(function() while true do end end) end\nend\n",
       SIGINT},
  };
  int ahead = 0;
  for (const Case& c : cases) {
    editTimeline(folder.path(), c.demo, ahead += 10);
    const int status =
        runUntilSignalled(folder.path(), log, {"--size", "96x54", "--no-aa"}, "looping", c.signal);
    const std::string text = readText(log);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("\nScript demo.s interrupted\n"), std::string::npos) << text;
  }

  // A normal run cut short by SIGINT fails and says how far it got; it reads every stream
  // that the interrupted run stored, and the package needs no repair.
  editTimeline(folder.path(),
               "function draw(t)\n  if not said then app.print('drawing') said = true end\n"
               "  local x = 0 for i = 1, 1e6 do x = x + i end\nend\n",
               ahead += 10);
  std::string times = "0";
  for (int t = 1; t <= 250; ++t) times += "," + std::to_string(t);
  const int status = runUntilSignalled(
      folder.path(), log, {"--size", "16x9", "--no-aa", "--times", times}, "drawing", SIGINT);
  const std::string text = readText(log);
  EXPECT_EQ(status, 1) << text;
  EXPECT_NE(text.find("Frames error: stopped by SIGINT after "), std::string::npos) << text;
  EXPECT_NE(text.find(" of 251 frames\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Compiled: fx"), std::string::npos) << text;
  EXPECT_FALSE(testsupport::hasLineStarting(text, "Package error: ")) << text;
}

// Where LuaJIT runs no hook (inside a C function, in a finaliser) the watch cannot stop a script;
// a second after the signal the process ends anyway, naming the script, with status 1 and no
// shutdown. The package stays whole through that: the next run finds what the earlier runs stored.
TEST(StopTest, ScriptsStuckWhereNoHookRunsEndASecondAfterTheSignal) {
  testsupport::TempDir folder("stop");
  fs::create_directories(folder / "assets");
  const fs::path log = folder / "log.txt";
  const std::string stuckGc =
      "local p = newproxy(true)\ngetmetatable(p).__gc = function() while true do end end\n";
  struct Case {
    const char* what;
    std::string demo;
    int signal;
    bool openStdin;
    std::vector<std::string> arguments;
    // Whether the run gets past its first frame before the stop.
    bool drawsFirstFrame = false;
  };
  const std::vector<std::string> oneFrame{"--size", "96x54", "--no-aa"};
  std::string times = "0";
  for (int t = 1; t <= 250; ++t) times += "," + std::to_string(t);
  const Case cases[] = {
      {"string search that backtracks for ever in draw",
       "function draw(t)\n  app.print('stuck')\n"
       "  string.find(string.rep('a', 40), string.rep('a?', 40) .. string.rep('a', 40))\nend\n",
       SIGTERM, false, oneFrame},
      {"read of a standard input that never ends in the top level",
       "app.print('stuck')\nio.read('*l')\nfunction draw(t) end\n", SIGINT, true, oneFrame},
      {"finaliser that loops for ever during a frame",
       "function draw(t)\n  app.print('stuck')\n  " + stuckGc +
           "  p = nil\n  collectgarbage()\nend\n",
       SIGTERM, false, oneFrame},
      // A normal run stopped by the signal: its shutdown closes the script, whose finaliser loops.
      {"finaliser that loops for ever at shutdown",
       stuckGc + "keep = p\nfunction draw(t)\n  if not said then app.print('stuck') said = true "
                 "end\nend\n",
       SIGINT,
       false,
       {"--size", "16x9", "--no-aa", "--times", times},
       true},
  };
  int ahead = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "frames");
    fs::create_directories(folder / "frames");
    editTimeline(folder.path(), c.demo, ahead += 10);
    const int status =
        runUntilSignalled(folder.path(), log, c.arguments, "stuck", c.signal, c.openStdin);
    const std::string text = readText(log);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("\nScript demo.s did not stop; the process ends at once\n"),
              std::string::npos)
        << text;
    // The frames drawn before the stop are in their files, whole.
    EXPECT_EQ(fs::exists(folder / "frames" / "frame-0.00.png"), c.drawsFirstFrame);
    for (const fs::directory_entry& frame : fs::directory_iterator(folder / "frames"))
      EXPECT_GE(testsupport::meanBrightness(frame.path()), 0) << frame.path();
  }

  editTimeline(folder.path(), "function draw(t) end\n", ahead += 10);
  int status = -1;
  const std::string text =
      testsupport::runCommand("cd " + testsupport::shellQuoted(folder.path().string()) +
                                  " && env SDL_AUDIODRIVER=dummy '" QUON_BINARY_DIR
                                  "/quon-frames' --size 16x9 --no-aa 2>&1",
                              &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("Compiled: fx"), std::string::npos) << text;
  EXPECT_FALSE(testsupport::hasLineStarting(text, "Package error: ")) << text;
}

// A stop during the package's refresh in the set-up's own loading (no script runs there) ends it
// between two streams: the run fails with a line saying so, what it stored is kept, and the next
// run stores the rest.
TEST(StopTest, ARefreshIsStoppedBetweenStreamsAndKeepsWhatItStored) {
  testsupport::TempDir folder("stop");
  fs::create_directories(folder / "assets");
  const fs::path log = folder / "log.txt";
  editTimeline(folder.path(), "function draw(t) end\n", 10);
  double afterSignal = -1;
  const int status = runUntilSignalled(folder.path(), log, {"--size", "16x9", "--no-aa"},
                                       "Compressed: ashwren06.mp3", SIGTERM, false, &afterSignal);
  const std::string text = readText(log);
  EXPECT_EQ(status, 1) << text;
  EXPECT_NE(text.find("\nPackage refresh interrupted; what was stored so far is kept\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Compressed: zipperBall.frag"), std::string::npos) << text;
  EXPECT_LT(afterSignal, 5.0) << text;

  int next = -1;
  const std::string again =
      testsupport::runCommand("cd " + testsupport::shellQuoted(folder.path().string()) +
                                  " && env SDL_AUDIODRIVER=dummy '" QUON_BINARY_DIR
                                  "/quon-frames' --size 16x9 --no-aa 2>&1",
                              &next);
  EXPECT_EQ(next, 0) << again;
  EXPECT_EQ(again.find("Compressed: ashwren06.mp3"), std::string::npos) << again;
  EXPECT_NE(again.find("Compressed: zipperBall.frag"), std::string::npos) << again;
  EXPECT_EQ(again.find("Package error"), std::string::npos) << again;
}

}  // namespace
