// The launcher's life of an application: settings, window, setup, the paced frame loop with
// its events and stop signals, shutdown. Relies on SDL2 events and timing, POSIX signals,
// glibc's mallopt, kit/app/window and kit/fatal_signal.
#include "kit/app/launcher.h"

#include <SDL.h>
#include <malloc.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <thread>

#include "kit/app/frame_pacing.h"
#include "kit/app/stop_deadline.h"
#include "kit/app/window.h"
#include "kit/console.h"
#include "kit/fatal_signal.h"

namespace kit::app {

namespace {

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

volatile std::sig_atomic_t caughtSignal = 0;
bool catchingSignals = false;
struct sigaction previousInterrupt, previousTerminate;

extern "C" void catchStopSignal(int signal) {
  caughtSignal = signal;
  requestStopDeadline();
}

// Our own handlers rather than SDL's: SDL turns a signal into a quit event only when its events
// are pumped, which nothing does while a script keeps the main thread. The handler resets itself,
// so a second signal still ends a program that cannot get back to its loop; the stop deadline
// ends one stuck in a script after the first.
void catchStopSignals() {
  caughtSignal = 0;
  startStopDeadline();
  cancelStopDeadline();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = catchStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, &previousInterrupt);
  sigaction(SIGTERM, &action, &previousTerminate);
  catchingSignals = true;
}

void restoreStopSignals() {
  cancelStopDeadline();
  if (!catchingSignals) return;
  sigaction(SIGINT, &previousInterrupt, nullptr);
  sigaction(SIGTERM, &previousTerminate, nullptr);
  catchingSignals = false;
}

struct Loop {
  App* app;
  int lastWidth = 0;
  int lastHeight = 0;

  void takeStopSignal() {
    if (caughtSignal) app->quit();
  }

  // Sizes are compared, not events counted: SDL may report one change more than once.
  void resizeIfChanged() {
    int w = window::width(), h = window::height();
    if (w == lastWidth && h == lastHeight) return;
    lastWidth = w;
    lastHeight = h;
    app->resize();
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        app->quit();
        break;
      case SDL_KEYDOWN:
        app->keyDown(keyEventFromSdl(event.key.keysym.sym, event.key.keysym.mod));
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resizeIfChanged();
        break;
      default:
        break;
    }
  }

  void handleWaitingEvents() {
    takeStopSignal();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }

  // The quit requests and keys among the waiting events; the rest stay queued for the loop.
  void handleQuitEvents() {
    takeStopSignal();
    if (!window::isOpen()) return;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) handle(event);
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN) > 0) handle(event);
  }

  // Sleeps until `until` on the steady clock, handling events as they arrive.
  void waitUntil(double until) {
    for (;;) {
      takeStopSignal();
      double ahead = until - steadySeconds();
      if (ahead <= 0.0 || app->isQuitRequested()) return;
      int milliseconds = static_cast<int>(ahead * 1000.0);
      SDL_Event event;
      if (milliseconds == 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
      } else if (SDL_WaitEventTimeout(&event, milliseconds)) {
        handle(event);
      }
    }
  }

  void run(const Settings& settings, const LaunchOptions& options) {
    bool paced = options.paced && settings.frameRate > 0.0f;
    double period = paced ? 1.0 / settings.frameRate : 0.0;
    double nextFrameTime = steadySeconds();
    for (int frame = 0; !app->isQuitRequested(); ++frame) {
      if (options.beforeFrame && !options.beforeFrame(frame)) break;
      app->update();
      app->draw();
      if (options.afterDraw) options.afterDraw(frame);
      window::swapBuffers();
      if (options.afterSwap) options.afterSwap(frame);
      if (paced) {
        double wait = advanceFrameTime(&nextFrameTime, steadySeconds(), period);
        if (wait > 0.0) {
          waitUntil(nextFrameTime);
          continue;
        }
      }
      handleWaitingEvents();
    }
  }
};

Loop* runningLoop = nullptr;

// Setup and the frames, until a quit request or an interruption; then shutdown.
int runLife(App* app, const LaunchOptions& options) {
  Settings settings;
  app->prepareSettings(&settings);
  // Leaving before a window exists gives the status the settings set (0 unless they failed).
  if (settings.quit || app->isQuitRequested()) return app->exitStatus();
  catchStopSignals();
  if (!window::open(settings, options.multisampled)) return 1;
  Loop loop{app};
  runningLoop = &loop;
  try {
    app->setup();
    loop.lastWidth = window::width();
    loop.lastHeight = window::height();
    app->resize();
    loop.run(settings, options);
  } catch (const Interrupted& e) {
    console() << e.what() << std::endl;
    app->setExitStatus(1);
  }
  runningLoop = nullptr;
  app->shutdown();
  return app->exitStatus();
}

// Mesa's software rasterizer allocates and frees big vertex buffers on every draw. With glibc's
// defaults the freed top of the heap goes back to the system after each draw and is faulted in
// again by the next: some ten thousand page faults a frame where the zipper ball makes its 84
// draws. Freed memory up to a quarter gigabyte stays with the process instead.
void keepFreedHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace

int launch(std::unique_ptr<App> app, const LaunchOptions& options) {
  catchFatalSignals();
  keepFreedHeap();
  // Set in the environment, not only as an SDL hint, so that the message box sees it too.
  if (options.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (options.timer) app->setTimerSource(options.timer);
  int status = 1;
  try {
    status = runLife(app.get(), options);
  } catch (const std::exception& e) {
    console() << "Application error: " << e.what() << std::endl;
  } catch (...) {
    // A Lua error that escaped every script call is no C++ exception.
    if (std::current_exception())
      console() << "Application error: unknown exception" << std::endl;
    else
      console() << "Application error: a script failed outside any call" << std::endl;
  }
  runningLoop = nullptr;
  // The application may still release GL objects in its destructor, so the context outlives it.
  app.reset();
  window::close();
  restoreStopSignals();
  return status;
}

bool quitRequestedWhileBusy() {
  if (!runningLoop) return false;
  runningLoop->handleQuitEvents();
  if (!runningLoop->app->isQuitRequested()) return false;
  // The script that keeps the main thread may be past the watch's reach by now.
  requestStopDeadline();
  return true;
}

int stopSignal() {
  return caughtSignal;
}

}  // namespace kit::app
