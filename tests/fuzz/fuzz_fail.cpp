// The fuzz harnesses' report of a fault no sanitizer sees: a line on stderr, then abort().
// Relies on nothing but the C library, so that it serves libFuzzer and GoogleTest alike.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_harnesses.h"

void fuzz::fail(const char* what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what);
  std::abort();
}
