// libFuzzer's entry for one fuzz target; QUON_FUZZ_TARGET names the harness body it calls.
// Relies on tests/fuzz/ for the bodies and on clang's -fsanitize=fuzzer for main().
#include "tests/fuzz/fuzz_harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::QUON_FUZZ_TARGET(data, size);
}
