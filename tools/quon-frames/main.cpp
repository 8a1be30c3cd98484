// quon-frames [--size WxH] [--no-aa] [--times t1,t2,...] [--out DIR] [--profile [FPS]]: renders
// the show at the given times to DIR/frame-T.png without a display, or profiles the whole show.
// Relies on kit/app's launcher (offscreen), the frame writer and POSIX mkstemp.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/solvane_app.h"
#include "app/startup_choices.h"
#include "kit/app/launcher.h"
#include "kit/app/window.h"
#include "kit/console.h"
#include "kit/image_write.h"
#include "kit/process_end.h"
#include "kit/sound.h"
#include "resources/music.h"
#include "tools/quon-frames/frame_writer.h"
#include "tools/quon-frames/profile.h"

namespace {

// Sets the show's clock before a frame's update: a seek, as the keys make one.
void setShowClock(double seconds) {
  setMusicTime(static_cast<float>(seconds));
}

struct Options {
  int width = 960;
  int height = 540;
  bool antialias = true;
  std::vector<double> times{0.0};
  std::filesystem::path out = "frames";
  // Frames per second of show time of the profile; 0 writes frames instead.
  double profileRate = 0;
  bool help = false;
};

const char* const kUsage =
    "usage: quon-frames [--size WxH] [--no-aa] [--times t1,t2,...] [--out DIR] "
    "[--profile [FPS]]\n";

// The frames of one run are one show that seeks from time to time: the cushion's physics
// catches up at most four steps a frame and the box swarm keeps its grid, so a frame shows the
// state that the frames before it in the run leave.
const char* const kHelp =
    "Renders the show at each time to DIR/frame-T.png (defaults: 960x540, antialias on, time 0,\n"
    "DIR frames), or with --profile plays it at FPS frames per second of show time and prints\n"
    "a table of frame times. Time 0 is black, since the show fades in from black: give a later\n"
    "time to see a scene (--times 150). The times of one run are drawn in order, as one show\n"
    "with seeks: each frame shows the state the frames before it in the run leave, so frame 80\n"
    "rendered alone can differ from frame 80 rendered after 66, 67, ..., 79.\n";

bool parseSize(const std::string& text, int* width, int* height) {
  char x = 0;
  std::istringstream in(text);
  if (!(in >> *width >> x >> *height) || x != 'x' || *width <= 0 || *height <= 0) return false;
  return in.peek() == std::char_traits<char>::eof();
}

std::string frameName(double t) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%.2f.png", t);
  return name;
}

// Show times are finite seconds: "nan" and "inf" read as numbers but name no frame. Every time
// must give a file of its own: none before the start or past the end of the show, where it
// quits, and no two that round to the same name. On a refusal `problem` names the time.
bool parseTimes(const std::string& text, std::vector<double>* times, std::string* problem) {
  const std::string given = " in --times \"" + text + "\"";
  times->clear();
  std::map<std::string, std::string> named;  // frame name -> the time that gave it
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    // Adding zero turns "-0" into 0, which names frame-0.00.png.
    double t = std::strtod(item.c_str(), &end) + 0.0;
    if (item.empty() || *end != '\0' || !std::isfinite(t)) {
      *problem = "bad --times \"" + text + "\" (want finite seconds, comma separated)";
      return false;
    }
    if (t < 0) {
      *problem = "time " + item + given + " is before the show's start (want 0 or later)";
      return false;
    }
    if (t > kShowEndSeconds) {
      std::ostringstream end;
      end << std::setprecision(8) << kShowEndSeconds;
      *problem =
          "time " + item + given + " is past the show's end (want at most " + end.str() + ")";
      return false;
    }
    auto [at, fresh] = named.emplace(frameName(t), item);
    if (!fresh) {
      *problem = "times " + at->second + " and " + item + given + " both give " + at->first +
                 " (want times apart by 0.01 s or more)";
      return false;
    }
    times->push_back(t);
  }
  if (times->empty())
    *problem = "bad --times \"" + text + "\" (want finite seconds, comma separated)";
  return !times->empty();
}

// Fills `options`; on a bad argument gives false with `problem` naming it. An option given twice
// is refused rather than the last one silently kept.
bool parseArguments(int argc, char** argv, Options* options, std::string* problem) {
  std::set<std::string> given;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) == 0 && !given.insert(arg).second) {
      *problem = "repeated option \"" + arg + "\" (want each option once)";
      return false;
    }
    bool takesValue = arg == "--size" || arg == "--times" || arg == "--out";
    if (takesValue && i + 1 >= argc) {
      *problem = arg + " needs a value";
      return false;
    }
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "--no-aa") {
      options->antialias = false;
    } else if (arg == "--size") {
      if (!parseSize(argv[++i], &options->width, &options->height)) {
        *problem = "bad --size \"" + std::string(argv[i]) + "\" (want WxH, both above 0)";
        return false;
      }
    } else if (arg == "--times") {
      if (!parseTimes(argv[++i], &options->times, problem)) return false;
    } else if (arg == "--out") {
      options->out = argv[++i];
    } else if (arg == "--profile") {
      options->profileRate = 30;
      if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        char* end = nullptr;
        options->profileRate = std::strtod(argv[++i], &end);
        if (*end != '\0' || !std::isfinite(options->profileRate) || options->profileRate <= 0 ||
            options->profileRate > 1000) {
          *problem = "bad --profile \"" + std::string(argv[i]) +
                     "\" (want frames per second of show time, above 0, at most 1000)";
          return false;
        }
      }
    } else {
      *problem = "unknown argument \"" + arg +
                 "\" (want --size, --no-aa, --times, --out, --profile or --help)";
      return false;
    }
  }
  return true;
}

// Whether the output folder takes files: one that exists but cannot be written (a system folder,
// a read-only mount) is refused before any frame is drawn, with the system's reason in `why`.
bool folderTakesFiles(const std::filesystem::path& folder, std::string* why) {
  std::string probe = (folder / ".quon-frames-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

const char* signalName(int signal) {
  return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

// Writes what the frames drawn so far need before the process ends without returning (a failed
// script call, the stop deadline): every one of them, however long that takes, unless a stop
// cuts it short, which names the frames it leaves unwritten. A stop asked during the wait cuts
// it at once; one asked before it (the stop deadline ending a stuck script) gives the frames
// under way a second.
void writeDrawnFrames(FrameWriter& writer) {
  using Clock = std::chrono::steady_clock;
  const bool stoppedBefore = kit::app::stopSignal() != 0;
  const Clock::time_point began = Clock::now();
  const std::vector<std::filesystem::path> unwritten = writer.drain([&] {
    if (kit::app::stopSignal() == 0) return false;
    return !stoppedBefore || Clock::now() - began >= std::chrono::seconds(1);
  });
  if (unwritten.empty()) return;
  std::ostream& log = kit::console();
  log << "Frames error: stopped by " << signalName(kit::app::stopSignal()) << " before writing ";
  for (std::size_t i = 0; i < unwritten.size(); ++i)
    log << (i > 0 ? ", " : "") << unwritten[i].string();
  log << std::endl;
}

// A run that SIGINT or SIGTERM ended before its last frame has not done what it was asked.
int stoppedEarly(int status, int framesDone, std::size_t framesAsked) {
  const int signal = kit::app::stopSignal();
  if (signal == 0 || framesDone >= static_cast<int>(framesAsked)) return status;
  kit::console() << "Frames error: stopped by " << signalName(signal) << " after " << framesDone
                 << " of " << framesAsked << " frames" << std::endl;
  return status != 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string problem;
  if (!parseArguments(argc, argv, &options, &problem)) {
    std::cerr << "quon-frames: " << problem << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage << kHelp;
    return 0;
  }
  // Pictures, not sound: the dummy driver decodes and analyses the music on every machine, with
  // a sound card or without, so the bars and the snake come out the same everywhere.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const bool profiling = options.profileRate > 0;
  if (profiling) options.times = profileTimes(options.profileRate);
  std::error_code ec;
  if (!profiling) std::filesystem::create_directories(options.out, ec);
  if (ec) {
    kit::console() << "Frames error: cannot create the folder "
                   << std::filesystem::absolute(options.out).string() << " (" << ec.message() << ")"
                   << std::endl;
    return 1;
  }
  std::string why;
  if (!profiling && !folderTakesFiles(options.out, &why)) {
    kit::console() << "Frames error: cannot write in the folder "
                   << std::filesystem::absolute(options.out).string() << ": it takes no files ("
                   << why << ")" << std::endl;
    return 1;
  }

  startupResolution = {options.width, options.height};
  startupFullScreen = false;
  startupAntialias = options.antialias;
  startupChoicesMade = true;

  kit::app::LaunchOptions launch;
  launch.offscreen = true;
  launch.paced = false;
  launch.multisampled = false;
  // A frozen timer keeps the clock exactly where each frame sets it.
  launch.timer = [] { return 0.0; };
  launch.beforeFrame = [&](int frame) {
    if (frame >= static_cast<int>(options.times.size())) return false;
    // Setup started the output; held paused, every frame sees the spectrum and samples of its
    // own time rather than of a few milliseconds later.
    if (frame == 0) kit::sound::pause();
    // Pictures show the spectrum and samples of their time, so they wait for the whole music;
    // the profile starts as the show does, with the music still decoding.
    if (frame == 0 && !profiling) waitForMusic();
    setShowClock(options.times[frame]);
    return true;
  };
  int framesDone = 0;
  launch.afterSwap = [&](int) { ++framesDone; };
  if (profiling) {
    int status = kit::app::launch(makeProfiledApp(options.times.size()), launch);
    printProfile(options.profileRate);
    return stoppedEarly(status, framesDone, options.times.size());
  }
  // The picture is read back on this thread; the encoding runs beside the next frames, on
  // enough threads that it keeps up with the rendering.
  const int encoders = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
  FrameWriter writer(encoders);
  // A failed script call and the stop deadline end the process without returning here; the
  // frames drawn before still reach their files.
  kit::setProcessEndHook([&writer] { writeDrawnFrames(writer); });
  launch.afterDraw = [&](int frame) {
    writer.write(options.out / frameName(options.times[frame]), kit::app::window::width(),
                 kit::app::window::height(), kit::app::window::readPixels());
  };
  int status = kit::app::launch(std::make_unique<SolvaneApp>(), launch);
  // Waits for a hook that is running: the writer must outlive it.
  kit::setProcessEndHook(nullptr);
  const bool written = writer.finish();
  return stoppedEarly(status != 0 ? status : (written ? 0 : 1), framesDone, options.times.size());
}
