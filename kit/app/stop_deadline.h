// The deadline of a stop: a script stuck where no hook of the script watch runs (inside a C
// function such as a string search or a read, or in a finaliser) must not keep a stopped program.
// Relies on a thread of its own, POSIX semaphores, kit/process_end and kit/activity.
//
// Once a stop has been asked for (SIGINT or SIGTERM, or a quit request that the watch saw while a
// script kept the main thread), no stretch of script work on the main thread may last more than
// a second from the request or from its own start, whichever is later. A stretch that does gets
// the line "Script NAME did not stop; the process ends at once" on standard error (write(2), no
// lock taken; stuck in work of the host's, it names that too: "Script demo.s did not stop while
// compiling shaders a.vert and a.frag; ..." from kit/activity.h's record of the thread that
// started the deadline), the process-end hook (bounded by its owner), and _exit(1): no shutdown
// runs, and the package is kept whole through a kill. Work outside scripts (a normal
// shutdown, the host's own part of a frame) is never cut.
#pragma once

namespace kit::app {

// Starts the deadline's thread; later calls in the same process do nothing. Main thread only.
void startStopDeadline();
// A stop has been asked for. Safe in a signal handler.
void requestStopDeadline();
// Forgets the request: the next launch starts without one.
void cancelStopDeadline();
// The main thread runs the script `name` from now on (copied), or none with nullptr. A stretch
// starts at the first name after none; naming another script (a nested call) goes on with it.
void setRunningScript(const char* name);

}  // namespace kit::app
