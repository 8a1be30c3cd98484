// The global operator new and delete of quon-frames, counting each thread's allocations and
// telling the program's own from those of the libraries it calls. Relies on malloc and free,
// glibc's backtrace and dl_iterate_phdr; every other form of new in libstdc++ ends in these.
#include "tools/quon-frames/allocation_count.h"

#include <execinfo.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

thread_local std::uint64_t allocations = 0;
thread_local std::uint64_t ownAllocations = 0;

// Code address ranges of the executable (which holds all of quon's layers) and of the C and C++
// runtimes, whose allocating functions (std::string's growth, say) serve everyone.
struct Range {
  std::uintptr_t begin = 0, end = 0;
};
constexpr int kMaxRanges = 16;
Range ownCode[kMaxRanges], runtimeCode[kMaxRanges];
int ownCount = 0, runtimeCount = 0;
bool rangesKnown = false;

bool isRuntime(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  for (const char* prefix : {"libstdc++.so", "libc.so", "libgcc_s.so", "libm.so"})
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

int noteModule(dl_phdr_info* info, std::size_t, void*) {
  const bool own = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
  const bool runtime = !own && isRuntime(info->dlpi_name);
  if (!own && !runtime) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    const Range range{begin, begin + segment.p_memsz};
    if (own && ownCount < kMaxRanges) ownCode[ownCount++] = range;
    if (runtime && runtimeCount < kMaxRanges) runtimeCode[runtimeCount++] = range;
  }
  return 0;
}

bool inRanges(const Range* ranges, int count, std::uintptr_t address) {
  for (int i = 0; i < count; ++i)
    if (address >= ranges[i].begin && address < ranges[i].end) return true;
  return false;
}

// Whose allocation this is: the first caller outside the runtimes decides. Walking the stack
// costs a microsecond or so, so it only happens when the direct caller is a runtime function.
bool calledByOwnCode(void* caller) {
  if (!rangesKnown) return true;
  const auto direct = reinterpret_cast<std::uintptr_t>(caller);
  if (inRanges(ownCode, ownCount, direct)) return true;
  if (!inRanges(runtimeCode, runtimeCount, direct)) return false;
  // The stack from here: this file's frames, the runtime functions, then the caller that counts.
  void* frames[16];
  const int n = backtrace(frames, 16);
  int i = 0;
  auto at = [&frames](int k) { return reinterpret_cast<std::uintptr_t>(frames[k]); };
  while (i < n && inRanges(ownCode, ownCount, at(i))) ++i;
  while (i < n && inRanges(runtimeCode, runtimeCount, at(i))) ++i;
  return i < n && inRanges(ownCode, ownCount, at(i));
}

void count(void* caller) {
  ++allocations;
  if (calledByOwnCode(caller)) ++ownAllocations;
}

}  // namespace

void startAllocationAttribution() {
  // The first backtrace loads the unwinder; do it here rather than inside an allocation.
  void* frame[1];
  backtrace(frame, 1);
  ownCount = runtimeCount = 0;
  dl_iterate_phdr(noteModule, nullptr);
  rangesKnown = true;
}

std::uint64_t threadAllocationCount() {
  return allocations;
}

std::uint64_t threadOwnAllocationCount() {
  return ownAllocations;
}

void* operator new(std::size_t size) {
  count(__builtin_return_address(0));
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  count(__builtin_return_address(0));
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  count(__builtin_return_address(0));
  return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  count(__builtin_return_address(0));
  return std::malloc(size ? size : 1);
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
