// Opens the Lua libraries of a script state: the library's own first, each from an empty stack,
// then the host modules and classes as they exist. Relies on LuaJIT's Lua 5.1 interface.
#include "script/script_libraries.h"

#include <lua.hpp>

#include "script/lua_class.h"
#include "script/lua_modules.h"

void openScriptLibraries(lua_State* state) {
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
