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
int runUntilSignalled(const fs::path& folder, const fs::path& log,
                      const std::vector<std::string>& arguments, const std::string& marker,
                      int signal) {
  // The log of an earlier run must not be taken for this one's.
  fs::remove(log);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    FILE* out = std::fopen(log.c_str(), "w");
    if (!out) _exit(126);
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv{const_cast<char*>(QUON_BINARY_DIR "/quon-frames")};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool sent = false, ended = false;
  while (!ended && Clock::now() < deadline) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended && !sent && readText(log).find(marker) != std::string::npos) {
      kill(child, signal);
      sent = true;
    }
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  EXPECT_EQ(text.find("Package error"), std::string::npos) << text;
}

}  // namespace
