// The counting allocator of a script's state, put in front of the allocator that luaL_newstate
// chose, which is given back before the state closes: LuaJIT releases its own allocator's arena
// at lua_close only when the state still uses that allocator. Relies on LuaJIT's lua_getallocf
// and lua_setallocf (allowed with its GC64 build, which Debian's is on x86_64).
#include "script/script_heap.h"

#include <algorithm>
#include <lua.hpp>
#include <mutex>
#include <vector>

namespace {

struct Heap {
  lua_Alloc library;
  void* libraryData;
  std::size_t bound;
  std::size_t bytes;
  std::size_t peak;
};

// Lua's allocator contract: a free when `size` is 0, else a new block or a resized one. Only a
// growth can be refused, so a shrink or a free never fails.
void* countingAlloc(void* data, void* block, std::size_t oldSize, std::size_t size) {
  auto* heap = static_cast<Heap*>(data);
  if (size > oldSize && heap->bytes - oldSize + size > heap->bound) return nullptr;
  void* result = heap->library(heap->libraryData, block, oldSize, size);
  if (result || size == 0) {
    heap->bytes = heap->bytes - oldSize + size;
    heap->peak = std::max(heap->peak, heap->bytes);
  }
  return result;
}

// Every open state's count. A failed call ends the process with its state open, and the count
// is otherwise reached only from the library's own arena, which a leak check does not look in;
// the list itself is never destroyed, so that it still holds them when the check runs at exit.
std::mutex heapsMutex;
std::vector<Heap*>& openHeaps = *new std::vector<Heap*>;

Heap* heapOf(lua_State* state) {
  void* data = nullptr;
  return lua_getallocf(state, &data) == countingAlloc ? static_cast<Heap*>(data) : nullptr;
}

}  // namespace

lua_State* newBoundedState(std::size_t bound) {
  lua_State* state = luaL_newstate();
  if (!state) return nullptr;
  auto* heap = new Heap{nullptr, nullptr, bound, 0, 0};
  heap->library = lua_getallocf(state, &heap->libraryData);
  // What the new state holds already counts against its bound.
  heap->bytes = heap->peak = std::size_t(lua_gc(state, LUA_GCCOUNT, 0)) * 1024 +
                             std::size_t(lua_gc(state, LUA_GCCOUNTB, 0));
  lua_setallocf(state, countingAlloc, heap);
  std::lock_guard<std::mutex> lock(heapsMutex);
  openHeaps.push_back(heap);
  return state;
}

std::size_t boundedStateBytes(lua_State* state) {
  const Heap* heap = heapOf(state);
  return heap ? heap->bytes : 0;
}

std::size_t boundedStatePeakBytes(lua_State* state) {
  const Heap* heap = heapOf(state);
  return heap ? heap->peak : 0;
}

void closeBoundedState(lua_State* state) {
  Heap* heap = heapOf(state);
  if (heap) lua_setallocf(state, heap->library, heap->libraryData);
  lua_close(state);
  if (!heap) return;
  {
    std::lock_guard<std::mutex> lock(heapsMutex);
    openHeaps.erase(std::remove(openHeaps.begin(), openHeaps.end(), heap), openHeaps.end());
  }
  delete heap;
}
