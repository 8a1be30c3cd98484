// Registration, construction, method preamble and finalisation shared by the host's Lua classes.
// Relies on the Lua 5.1 interface of LuaJIT.
#include "script/lua_class.h"

void registerLuaClass(lua_State* state, const char* name, const luaL_Reg* metamethods,
                      const luaL_Reg* methods) {
  lua_pushstring(state, name);
  lua_newtable(state);  // M, the class table
  const int classTable = lua_gettop(state);
  lua_newtable(state);  // T, the object metatable
  const int metatable = lua_gettop(state);
  lua_pushvalue(state, classTable);
  lua_setfield(state, metatable, "__index");
  lua_pushvalue(state, classTable);
  lua_setfield(state, metatable, "__metatable");
  luaL_register(state, nullptr, metamethods);
  for (const luaL_Reg* method = methods; method->name; ++method) {
    lua_pushvalue(state, metatable);
    lua_pushcclosure(state, method->func, 1);
    lua_setfield(state, classTable, method->name);
  }
  lua_pop(state, 1);
  lua_settable(state, LUA_GLOBALSINDEX);
}

void** newLuaObject(lua_State* state) {
  void** block = static_cast<void**>(lua_newuserdata(state, sizeof(void*)));
  *block = nullptr;
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_setmetatable(state, -2);
  return block;
}

void* checkLuaObject(lua_State* state, const char* className) {
  luaL_checktype(state, 1, LUA_TUSERDATA);
  bool ours = lua_getmetatable(state, 1) && lua_rawequal(state, -1, lua_upvalueindex(1));
  if (!ours) luaL_typerror(state, 1, className);
  lua_pop(state, 1);
  void* object = *static_cast<void**>(lua_touserdata(state, 1));
  // Another finaliser of the same collection (a newproxy's) can still reach a finalised object.
  if (!object) luaL_argerror(state, 1, "object already finalised");
  return object;
}

void* takeLuaObject(lua_State* state) {
  void** block = static_cast<void**>(lua_touserdata(state, 1));
  if (!block) return nullptr;
  void* object = *block;
  *block = nullptr;
  return object;
}
