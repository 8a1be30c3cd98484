// The console stream: plain text log lines, no levels. Everything the program logs goes here.
// It writes to standard error; tests may redirect it to capture what was logged.
#pragma once

#include <ostream>

namespace kit {

// The stream every log line goes to. Callers end each line with std::endl or '\n'.
std::ostream& console();

// Sends the console to `stream` (nullptr restores standard error). For tests.
void setConsoleStream(std::ostream* stream);

}  // namespace kit
