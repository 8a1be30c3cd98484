// The trampolines between Lua and host functions, and their registration as globals.
// Relies on LuaJIT's Lua 5.1 interface; the host pointer travels as a light userdata upvalue.
#include "script/trampolines.h"

#include <lua.hpp>

#include "script/script.h"

namespace {

// Reads upvalue 1, the pointer that setClosure stored as light userdata, and casts it back; each
// trampoline must name the same function type that its setHostFunction overload stored.
template <typename Function>
Function hostFunction(lua_State* state) {
  return reinterpret_cast<Function>(lua_touserdata(state, lua_upvalueindex(1)));
}

// luaL_checknumber raises a Lua error naming argument `arg` when it is not a number; the double is
// then narrowed to float.
float checkFloat(lua_State* state, int arg) {
  return static_cast<float>(luaL_checknumber(state, arg));
}

// The lua_Integer from luaL_checkinteger is cast down to int.
int checkInt(lua_State* state, int arg) {
  return static_cast<int>(luaL_checkinteger(state, arg));
}

// The pointer is pushed first so that lua_pushcclosure takes it as the closure's single upvalue
// and leaves the closure in its place for setScriptGlobal.
template <typename Function>
void setClosure(lua_State* state, const char* name, lua_CFunction trampoline, Function function) {
  lua_pushlightuserdata(state, reinterpret_cast<void*>(function));
  lua_pushcclosure(state, trampoline, 1);
  setScriptGlobal(state, name);
}

}  // namespace

// Any arguments the script passes are ignored, and every trampoline returns 0, so the script gets
// no results.
int trampolineV(lua_State* state) {
  hostFunction<void (*)()>(state)();
  return 0;
}

int trampolineF(lua_State* state) {
  float a = checkFloat(state, 1);
  hostFunction<void (*)(float)>(state)(a);
  return 0;
}

int trampolineI(lua_State* state) {
  int a = checkInt(state, 1);
  hostFunction<void (*)(int)>(state)(a);
  return 0;
}

// All four checks run before the host call, so a wrong argument raises its error before the host
// function has run.
int trampolineFFII(lua_State* state) {
  int d = checkInt(state, 4);
  int c = checkInt(state, 3);
  float b = checkFloat(state, 2);
  float a = checkFloat(state, 1);
  hostFunction<void (*)(float, float, int, int)>(state)(a, b, c, d);
  return 0;
}

int trampolineFFF(lua_State* state) {
  float c = checkFloat(state, 3);
  float b = checkFloat(state, 2);
  float a = checkFloat(state, 1);
  hostFunction<void (*)(float, float, float)>(state)(a, b, c);
  return 0;
}

void setHostFunction(lua_State* state, const char* name, void (*function)()) {
  setClosure(state, name, trampolineV, function);
}

void setHostFunction(lua_State* state, const char* name, void (*function)(float)) {
  setClosure(state, name, trampolineF, function);
}

void setHostFunction(lua_State* state, const char* name, void (*function)(int)) {
  setClosure(state, name, trampolineI, function);
}

void setHostFunction(lua_State* state, const char* name, void (*function)(float, float, int, int)) {
  setClosure(state, name, trampolineFFII, function);
}

void setHostFunction(lua_State* state, const char* name, void (*function)(float, float, float)) {
  setClosure(state, name, trampolineFFF, function);
}
