// Opens the Lua libraries of a script state: the library's own first, each from an empty stack,
// then the host modules and classes as they exist. Relies on LuaJIT's Lua 5.1 interface.
#include "script/script_libraries.h"


#include <cstring>
#include <lua.hpp>
#include <utility>

#include "script/lua_class.h"
#include "script/lua_modules.h"

namespace {

// Every C function a script calls runs through here. A Lua error raised inside (a foreign
// exception to C++, for which current_exception() is null) passes on untouched.
int keepHostException(lua_State* state, lua_CFunction function) {
  try {
    return function(state);
  } catch (...) {
    if (std::exception_ptr thrown = std::current_exception()) pendingHostException() = thrown;
    throw;
  }
}

}  // namespace

std::exception_ptr& pendingHostException() {
  static std::exception_ptr pending;
  return pending;
}

std::exception_ptr takeHostException(lua_State* state) {
  std::exception_ptr kept = std::exchange(pendingHostException(), nullptr);
  const char* error = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
  return error && std::strcmp(error, "C++ exception") == 0 ? kept : nullptr;
}

void openScriptLibraries(lua_State* state) {
  lua_pushlightuserdata(state, reinterpret_cast<void*>(keepHostException));
  luaJIT_setmode(state, -1, LUAJIT_MODE_WRAPCFUNC | LUAJIT_MODE_ON);
  lua_pop(state, 1);
  const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_io, luaopen_string,
                                   luaopen_math};
  for (lua_CFunction open : openers) {
    lua_pushcfunction(state, open);
    lua_call(state, 0, 0);
    lua_settop(state, 0);
  }
  const lua_CFunction modules[] = {openAppModule, openAudioModule, openNoiseModule,
                                   openParamsModule, openVoxModule};
  for (lua_CFunction open : modules) {
    open(state);
    lua_settop(state, 0);
  }
  void (*const classes[])(lua_State*) = {registerCameraClass, registerMeshClass,
                                         registerShaderClass, registerSplineClass};
  for (auto registerClass : classes) {
    registerClass(state);
    lua_settop(state, 0);
  }
}
