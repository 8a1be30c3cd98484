// Reading and making the scripts' float3 tables. Relies on the Lua 5.1 interface of LuaJIT and on
// the scripts defining the global float3.
#include "script/lua_float3.h"

#include <lua.hpp>

namespace {

float numberField(lua_State* state, int table, const char* name) {
  lua_getfield(state, table, name);
  float value = static_cast<float>(lua_tonumber(state, -1));
  lua_pop(state, 1);
  return value;
}

}  // namespace

glm::vec3 readFloat3(lua_State* state, int index) {
  if (!lua_istable(state, index)) return glm::vec3(0.0f);
  // Pushing the fields moves relative indices, so pin the table's position first.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
  // In the order x, y, z: a field may be a metamethod's, and a metamethod may have effects.
  const float x = numberField(state, index, "x");
  const float y = numberField(state, index, "y");
  const float z = numberField(state, index, "z");
  return glm::vec3(x, y, z);
}

void pushFloat3(lua_State* state, const glm::vec3& v) {
  lua_getglobal(state, "float3");
  lua_pushnumber(state, v.x);
  lua_pushnumber(state, v.y);
  lua_pushnumber(state, v.z);
  lua_call(state, 3, 1);
}
