// Heap allocations counted per thread: quon-frames replaces the global operator new so that its
// profile can tell how many allocations a frame made, and how many of them quon's own code made
// rather than the libraries it calls (the GL driver's shader compiler, above all). Relies on
// nothing but the C library.
#pragma once

#include <cstdint>

// Learns where the executable's code and the C and C++ runtimes lie; until it has run, every
// allocation counts as the program's own.
void startAllocationAttribution();
// Calls of the global operator new (all its forms) made by the calling thread so far.
std::uint64_t threadAllocationCount();
// Those of them whose nearest caller outside the C and C++ runtimes is quon's own code.
std::uint64_t threadOwnAllocationCount();
