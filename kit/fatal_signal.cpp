// The fatal signals' handler: composes its line in a buffer on its own stack, writes it, puts
// back the handler it replaced and lets the signal take its course there.
// Relies on sigaction, sigaltstack, write(2) and kit/activity.
#include "kit/fatal_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "kit/activity.h"

namespace kit {

namespace {

struct Caught {
  int signal;
  const char* name;
  struct sigaction previous;
};

Caught caught[] = {{SIGSEGV, "SIGSEGV", {}},
                   {SIGBUS, "SIGBUS", {}},
                   {SIGILL, "SIGILL", {}},
                   {SIGFPE, "SIGFPE", {}},
                   {SIGABRT, "SIGABRT", {}}};

bool installed = false;

// The handlers' own stack: a signal from a stack overflow finds no room on the thread's.
alignas(16) char handlerStack[1 << 16];

void append(char* out, std::size_t size, std::size_t& length, const char* text) {
  for (; *text && length + 1 < size; ++text) out[length++] = *text;
  out[length] = '\0';
}

extern "C" void onFatalSignal(int signal, siginfo_t* info, void*) {
  Caught* entry = nullptr;
  for (Caught& c : caught)
    if (c.signal == signal) entry = &c;
  char line[2048];
  std::size_t length = 0;
  append(line, sizeof line, length, "Fatal signal ");
  append(line, sizeof line, length, entry ? entry->name : "?");
  char activities[1536];
  if (describeActivities(activities, sizeof activities) > 0) {
    append(line, sizeof line, length, " ");
    append(line, sizeof line, length, activities);
  }
  // The newline goes in even where the line had to be cut.
  if (length + 1 >= sizeof line) length = sizeof line - 2;
  line[length++] = '\n';
  if (write(2, line, length) < 0) {
  }
  if (entry) sigaction(signal, &entry->previous, nullptr);
  // A fault comes again as this returns, now to the handler put back; a signal that was sent is
  // sent again (held until this returns).
  if (!entry || info == nullptr || info->si_code <= 0) raise(signal);
}

}  // namespace

void catchFatalSignals() {
  if (installed) return;
  installed = true;
  shareActivities();
  stack_t present{};
  // A sanitizer's runtime may have given the thread a stack for its own handlers already.
  if (sigaltstack(nullptr, &present) == 0 && (present.ss_flags & SS_DISABLE)) {
    stack_t own{};
    own.ss_sp = handlerStack;
    own.ss_size = sizeof handlerStack;
    sigaltstack(&own, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (Caught& c : caught) sigaction(c.signal, &action, &c.previous);
}

}  // namespace kit
