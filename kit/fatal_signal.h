// The line a fatal signal leaves: a crash inside a library that we cannot mend (the GL driver's
// shader compiler, say) still tells the demo maker what the program was doing.
// Relies on POSIX signals and kit/activity.
//
// After catchFatalSignals(), SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT print one line on
// standard error, "Fatal signal SIGSEGV while compiling shaders a.vert and a.frag, in script
// demo.s's call setup" (the activities of kit/activity.h, innermost first; "Fatal signal
// SIGSEGV" alone when none is set), written with write(2) and nothing allocated; then the
// handler that was there before takes the signal (the default one ends the process with that
// signal's status; a sanitizer's reports it). The handlers run on a stack of their own, so an
// overflowed stack still gets its line.
#pragma once

namespace kit {

// Installs the handlers once per process and shares the calling thread's activities (call it
// on the main thread); later calls do nothing.
void catchFatalSignals();

}  // namespace kit
