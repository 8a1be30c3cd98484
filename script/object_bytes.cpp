// The count of a state's live object bytes in its registry, the bound they share, the one full
// collection before a refusal and the collector's step for each object made.
// Relies on LuaJIT's collector interface.
#include "script/object_bytes.h"

#include <cstdio>
#include <lua.hpp>

namespace {

std::size_t bound = std::size_t(1) << 30;

// The registry's key for the count, a number. The registry is shared by the state's coroutines
// and still open while lua_close runs the finalisers.
char liveBytesKey;

double liveBytes(lua_State* state) {
  lua_pushlightuserdata(state, &liveBytesKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  const double bytes = lua_tonumber(state, -1);
  lua_pop(state, 1);
  return bytes;
}

void setLiveBytes(lua_State* state, double bytes) {
  lua_pushlightuserdata(state, &liveBytesKey);
  lua_pushnumber(state, bytes);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// Mebibytes to four figures: "16", "1024", "1.144".
struct Mebibytes {
  explicit Mebibytes(double bytes) { std::snprintf(text, sizeof text, "%.4g", bytes / (1 << 20)); }
  char text[32];
};

}  // namespace

std::size_t objectByteBound() {
  return bound;
}

void setObjectByteBound(std::size_t bytes) {
  bound = bytes;
}

void openObjectBytes(lua_State* state) {
  setLiveBytes(state, 0);
}

bool objectBytesFit(lua_State* state, double bytes) {
  if (liveBytes(state) + bytes <= double(bound)) return true;
  lua_gc(state, LUA_GCCOLLECT, 0);
  return liveBytes(state) + bytes <= double(bound);
}

int refuseObjectBytes(lua_State* state, double bytes, const char* what) {
  const Mebibytes asked(bytes), live(liveBytes(state)), most{double(bound)};
  return luaL_error(state,
                    "%s of %s MiB: the script's live meshes, shaders and grids hold %s MiB, and "
                    "%s MiB is the most they may",
                    what, asked.text, live.text, most.text);
}

void addObjectBytes(lua_State* state, double bytes) {
  setLiveBytes(state, liveBytes(state) + bytes);
  const int kilobytes = bytes > 0 ? int(bytes / 1024) : 0;
  if (kilobytes > 0) lua_gc(state, LUA_GCSTEP, kilobytes);
}

std::size_t liveObjectBytes(lua_State* state) {
  return std::size_t(liveBytes(state));
}
