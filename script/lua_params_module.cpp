// The Lua module params: a script reads and writes its own parameter set by name.
// Relies on the Script host's "_params_" global (a light userdata, null for the timeline).
#include <lua.hpp>
#include <string_view>

#include "script/lua_modules.h"
#include "resources/params.h"

namespace {

// The script's set, or null when it has none. Only a light userdata counts: a script that
// overwrites "_params_" with anything else has no set rather than a stray pointer.
ParamSet* scriptParams(lua_State* state) {
  lua_getfield(state, LUA_GLOBALSINDEX, "_params_");
  ParamSet* set =
      lua_islightuserdata(state, -1) ? static_cast<ParamSet*>(lua_touserdata(state, -1)) : nullptr;
  lua_pop(state, 1);
  return set;
}

int paramsGet(lua_State* state) {
  ParamSet* set = scriptParams(state);
  size_t length = 0;
  const char* name = luaL_checklstring(state, 1, &length);
  lua_pushnumber(state, set ? set->get(std::string_view(name, length)) : 0.0f);
  return 1;
}

int paramsSet(lua_State* state) {
  ParamSet* set = scriptParams(state);
  size_t length = 0;
  const char* name = luaL_checklstring(state, 1, &length);
  float value = static_cast<float>(luaL_checknumber(state, 2));
  if (set) set->set(std::string_view(name, length), value);
  return 0;
}

const luaL_Reg kParamsFunctions[] = {{"get", paramsGet}, {"set", paramsSet}, {nullptr, nullptr}};

}  // namespace

int openParamsModule(lua_State* state) {
  luaL_register(state, "params", kParamsFunctions);
  return 1;
}
