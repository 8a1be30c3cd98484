// Times each frame's update and draw (the timeline script, the effects' updates, mesh rebuilds
// and GL submission) with glFinish before and after, outside the timed region. Relies on the
// timeline calling its scenes through "draw..." globals with the scene's code as 4th argument.
#include "tools/quon-frames/profile.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <lua.hpp>
#include <string>
#include <vector>

#include "kit/gl.h"
#include "resources/music.h"
#include "script/script.h"
#include "tools/quon-frames/allocation_count.h"
#include "tools/quon-frames/scene_label.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sixty-four labels fit one bit each in Frame::scenes; a label beyond the 64th is counted in row
// 63 and shares it with the label already there.
constexpr int kMaxScenes = 64;

// One record per drawn frame: update takes the starting marks and draw stores the differences.
struct Frame {
  double showTime = 0;
  double hostMs = 0;   // update and draw, up to submission
  double wholeMs = 0;  // the same with the driver's rendering of the frame
  double cpuMs = 0;    // the main thread's CPU time over hostMs: without waits for the driver
  std::uint64_t allocations = 0;     // quon's own
  std::uint64_t libAllocations = 0;  // made by the libraries it calls: the GL driver's compiler
  std::uint64_t scenes = 0;          // a bit per label called this frame
};

// Taken during static initialisation, before main runs, as the base for "process start to first
// frame".
const Clock::time_point processStart = Clock::now();

// The difference of two readings across a frame leaves out time the main thread spent blocked,
// such as waiting on the driver.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
// Shared between ProfiledApp, which fills them during the run, and printProfile, which reads them
// afterwards; frameScenes is cleared in update and gains bits from profiledCallback while the
// frame runs.
Clock::time_point setupStart, firstFrameDone;
std::vector<Frame> frames;
std::vector<std::string> labels;
std::uint64_t frameScenes = 0;

// The row of a scene, by its label.
int labelIndex(const char* name, double code) {
  char label[64];
  sceneLabel(name, code, label, sizeof label);
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == label) return int(i);
  // Once the table is full, new labels are merged into the last row.
  if (labels.size() >= kMaxScenes) return kMaxScenes - 1;
  labels.push_back(label);
  return int(labels.size() - 1);
}

// Upvalues: the callback's name and the original function.
int profiledCallback(lua_State* state) {
  // The scene code is the fourth argument when it is a number, otherwise 0.
  const double code = lua_gettop(state) >= 4 && lua_isnumber(state, 4) ? lua_tonumber(state, 4) : 0;
  frameScenes |= std::uint64_t(1) << labelIndex(lua_tostring(state, lua_upvalueindex(1)), code);
  // Slides the original function beneath the arguments and calls it with all of them, returning
  // every result it gave.
  lua_pushvalue(state, lua_upvalueindex(2));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
  return lua_gettop(state);
}

// Names are gathered during the walk and rebound only after lua_next has finished with the globals
// table.
void wrapDrawCallbacks(lua_State* state) {
  std::vector<std::string> names;
  lua_pushnil(state);
  while (lua_next(state, LUA_GLOBALSINDEX)) {
    if (lua_type(state, -2) == LUA_TSTRING && lua_isfunction(state, -1)) {
      std::string name = lua_tostring(state, -2);
      // Only function globals whose names start with "draw" and have more after it; "draw" alone
      // is skipped.
      if (name.size() > 4 && name.compare(0, 4, "draw") == 0) names.push_back(name);
    }
    lua_pop(state, 1);
  }
  for (const std::string& name : names) {
    lua_pushstring(state, name.c_str());
    lua_getglobal(state, name.c_str());
    // Upvalue 1 is the name and upvalue 2 the original function, as profiledCallback reads them.
    lua_pushcclosure(state, profiledCallback, 2);
    setScriptGlobal(state, name.c_str());
  }
}

class ProfiledApp : public SolvaneApp {
 public:
  void setup() override {
    setupStart = Clock::now();
    SolvaneApp::setup();
    // Wrapping follows the base setup, after which mainScript is checked.
    if (mainScript) wrapDrawCallbacks(mainScript->state);
    labels.reserve(kMaxScenes);
  }
  void update() override {
    // Waits for earlier GL work so it does not count against this frame.
    glFinish();
    start_ = Clock::now();
    allocations_ = threadAllocationCount();
    ownAllocations_ = threadOwnAllocationCount();
    cpuStart_ = threadCpuMs();
    frameScenes = 0;
    SolvaneApp::update();
  }
  void draw() override {
    SolvaneApp::draw();
    Frame f;
    const Clock::time_point submitted = Clock::now();
    f.cpuMs = threadCpuMs() - cpuStart_;
    f.allocations = threadOwnAllocationCount() - ownAllocations_;
    // Library allocations are the thread's total minus its own, both taken over the same span.
    f.libAllocations = threadAllocationCount() - allocations_ - f.allocations;
    f.scenes = frameScenes;
    // hostMs ends at submission; the wait here adds the driver's rendering to wholeMs only.
    glFinish();
    const Clock::time_point done = Clock::now();
    f.hostMs = std::chrono::duration<double, std::milli>(submitted - start_).count();
    f.wholeMs = std::chrono::duration<double, std::milli>(done - start_).count();
    f.showTime = getMusicTime();
    if (frames.empty()) firstFrameDone = done;
    // Capacity was reserved for every expected frame; frames past it are dropped rather than
    // reallocating mid-run.
    if (frames.size() < frames.capacity()) frames.push_back(f);
  }

 private:
  Clock::time_point start_;
  std::uint64_t allocations_ = 0, ownAllocations_ = 0;
  double cpuStart_ = 0;
};

struct Row {
  std::string label;
  std::vector<double> host, cpu;
  double whole = 0;
  std::uint64_t allocations = 0, worstAllocations = 0, libAllocations = 0, counted = 0;
};

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t i = std::size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void printRow(Row& r) {
  const std::size_t n = r.host.size();
  if (n == 0) return;
  const double median = percentile(r.host, 0.5), p95 = percentile(r.host, 0.95);
  // percentile left host sorted, so its last value is the worst.
  const double worst = r.host.back();
  const double cpuMedian = percentile(r.cpu, 0.5), cpuWorst = r.cpu.back();
  // With no settled frames the allocation sums are 0, so dividing by 1 prints 0.
  const double counted = r.counted ? double(r.counted) : 1.0;
  std::printf("%-22s %7zu %9.3f %9.3f %9.3f %9.3f %9.3f %9.2f %9llu %9.1f %8.1f\n", r.label.c_str(),
              n, median, p95, worst, cpuMedian, cpuWorst, double(r.allocations) / counted,
              static_cast<unsigned long long>(r.worstAllocations),
              double(r.libAllocations) / counted, r.whole > 0 ? 1000.0 * double(n) / r.whole : 0.0);
}

}  // namespace

// Each time is k divided by the rate, so error does not pile up; at 30 fps that is 0, 0.0333,
// 0.0667 and so on, including the end when it falls exactly on it.
std::vector<double> profileTimes(double framesPerSecond) {
  std::vector<double> times;
  for (long k = 0;; ++k) {
    const double t = double(k) / framesPerSecond;
    if (t > kShowEndSeconds) break;
    times.push_back(t);
  }
  return times;
}

// The reserve must come before the run, since draw only appends within capacity.
std::unique_ptr<SolvaneApp> makeProfiledApp(std::size_t frameCount) {
  frames.reserve(frameCount);
  startAllocationAttribution();
  return std::make_unique<ProfiledApp>();
}

void printProfile(double framesPerSecond) {
  using ms = std::chrono::duration<double, std::milli>;
  std::printf("profile: %zu frames at %g frames per second of show time\n", frames.size(),
              framesPerSecond);
  if (frames.empty()) return;
  std::printf("setup start to first frame: %.1f ms (process start to first frame: %.1f ms)\n",
              ms(firstFrameDone - setupStart).count(), ms(firstFrameDone - processStart).count());
  std::printf(
      "host ms per frame (update and draw up to submission: median, p95, worst; cpu: the main "
      "thread's CPU time in it, median and worst); allocations per frame after the first second "
      "of each scene (quon's own: mean and most; lib: the libraries', the GL driver's shader "
      "compiler above all); fps with the driver's rendering\n");
  std::printf("%-22s %7s %9s %9s %9s %9s %9s %9s %9s %9s %8s\n", "scene", "frames", "median", "p95",
              "worst", "cpu med", "cpu worst", "allocs/fr", "max alloc", "lib/fr", "fps");
  std::vector<Row> rows(labels.size() + 1);
  for (std::size_t i = 0; i < labels.size(); ++i) rows[i].label = labels[i];
  rows[labels.size()].label = "(none)";
  Row all;
  all.label = "whole show";
  // All bits set, so the first frame starts a run unless its scene mask is all 64 bits.
  std::uint64_t previous = ~std::uint64_t(0);
  double runStart = 0;
  for (const Frame& f : frames) {
    // A run is consecutive frames with the same scene set; allocations count only from one show
    // second into it, so a run starting at 12.0 counts from 13.0 on.
    if (f.scenes != previous) runStart = f.showTime;
    previous = f.scenes;
    const bool settled = f.showTime - runStart >= 1.0;
    std::vector<Row*> targets{&all};
    for (std::size_t i = 0; i < labels.size(); ++i)
      if (f.scenes & (std::uint64_t(1) << i)) targets.push_back(&rows[i]);
    // Frames in which no wrapped callback ran go to the "(none)" row.
    if (f.scenes == 0) targets.push_back(&rows[labels.size()]);
    for (Row* r : targets) {
      r->host.push_back(f.hostMs);
      r->cpu.push_back(f.cpuMs);
      r->whole += f.wholeMs;
      if (settled) {
        r->allocations += f.allocations;
        r->libAllocations += f.libAllocations;
        r->worstAllocations = std::max(r->worstAllocations, f.allocations);
        ++r->counted;
      }
    }
  }
  for (Row& r : rows) printRow(r);
  printRow(all);
}
