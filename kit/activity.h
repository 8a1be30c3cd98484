// What each thread of the program is doing, for the one line that a fatal signal or the stop
// deadline prints: "while compiling shaders a.vert and a.frag", "in script demo.s's call draw".
// Relies on nothing but the standard library; its readers are async-signal-safe.
//
// const kit::Activity loading({"while loading asset ", name});  // until the end of the scope
//
// Activities nest, the innermost the most precise. A thread keeps eight at once, each cut at 255
// bytes; deeper ones are counted but not kept. Setting one neither allocates nor locks.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace kit {

class Activity {
 public:
  // A script's call is told apart from the work done inside it (kit/app/stop_deadline.h names
  // the script already).
  enum Kind { Work, ScriptCall };
  // The activity's text is the parts one after the other.
  explicit Activity(std::initializer_list<std::string_view> parts, Kind kind = Work);
  ~Activity();
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;
};

// Lets other threads read the calling thread's activities: the main thread's, for the stop
// deadline and for a signal that arrives on a thread with none of its own.
void shareActivities();

// The calling thread's activities, innermost first, joined by ", " (or, when it has none, the
// shared thread's), written to `out` with a terminating NUL and cut to fit `size`. Gives the
// length written. Async-signal-safe.
std::size_t describeActivities(char* out, std::size_t size);

// The shared thread's innermost activity when it is work rather than a script's call (the work
// a script's call is stuck in), written as describeActivities writes; empty otherwise.
std::size_t describeSharedWork(char* out, std::size_t size);

}  // namespace kit
