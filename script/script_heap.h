// The bound on each script's Lua heap: LuaJIT's own allocator, counted, refusing to grow a
// script's heap past the bound, so that a script that keeps everything it makes fails with
// "not enough memory" (that script's failed call) instead of taking the machine's memory.
//
// lua_State* state = newBoundedState(kScriptHeapBytes);  // null when not even that fits
// closeBoundedState(state);                              // lua_close, and the count's end
#pragma once

#include <cstddef>

struct lua_State;

// As for a script's meshes, shaders and grids (script/object_bytes.h). The shipped show's
// scripts were measured to peak below 100 KiB each.
constexpr std::size_t kScriptHeapBytes = std::size_t(1) << 30;

// A new state on the library's own allocator (luaL_newstate's), whose heap may hold at most
// `bound` bytes: an allocation past it fails as the library's own do when memory runs out.
lua_State* newBoundedState(std::size_t bound);

// The bytes the state's heap holds now, and the most it has held; 0 for a state not made here.
std::size_t boundedStateBytes(lua_State* state);
std::size_t boundedStatePeakBytes(lua_State* state);

// Closes a state made by newBoundedState (lua_close: its finalisers run, its heap is freed).
void closeBoundedState(lua_State* state);
