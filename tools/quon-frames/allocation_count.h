// Heap allocations counted per thread: quon-frames replaces the global operator new so that its
// profile can tell how many allocations a frame made. Relies on nothing but the C library.
#pragma once

#include <cstdint>

// Calls of the global operator new (all its forms) made by the calling thread so far.
std::uint64_t threadAllocationCount();
