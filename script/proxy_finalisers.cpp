// The record of a state's proxies and the host's finalisation of them before the state closes.
// Relies on LuaJIT's newproxy and its weak tables, which drop a finalised userdata from values.
#include "script/proxy_finalisers.h"

#include <lua.hpp>

#include "script/script_watch.h"

namespace {

// The registry's key for the record: a table with weak values, the proxies at 1 to n in the order
// made and their count at "n". A proxy that the collector finalises leaves it in that cycle.
char proxiesKey;

void pushProxies(lua_State* state) {
  lua_pushlightuserdata(state, &proxiesKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
}

// Starts an empty record, leaving the previous one (or nil) on the stack. A strong one keeps its
// proxies from the collector.
void startRecord(lua_State* state, bool weak) {
  pushProxies(state);
  lua_pushlightuserdata(state, &proxiesKey);
  lua_createtable(state, 0, 1);
  lua_pushinteger(state, 0);
  lua_setfield(state, -2, "n");
  if (weak) {
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "v");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
  }
  lua_rawset(state, LUA_REGISTRYINDEX);
}

int recordCount(lua_State* state, int record) {
  lua_getfield(state, record, "n");
  const int count = static_cast<int>(lua_tointeger(state, -1));
  lua_pop(state, 1);
  return count;
}

// newproxy as the base library has it (upvalue 1), its result recorded when it has a metatable.
int newRecordedProxy(lua_State* state) {
  // Checked here as well, so that the message names newproxy rather than an unnamed function.
  const int kind = lua_type(state, 1);
  if (kind != LUA_TNONE && kind != LUA_TNIL && kind != LUA_TBOOLEAN && kind != LUA_TUSERDATA)
    luaL_argerror(state, 1, "boolean or proxy expected");
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, 1);
  if (lua_getmetatable(state, -1)) {
    lua_pop(state, 1);
    pushProxies(state);
    const int count = recordCount(state, -1) + 1;
    lua_pushvalue(state, -2);
    lua_rawseti(state, -2, count);
    lua_pushinteger(state, count);
    lua_setfield(state, -2, "n");
    lua_pop(state, 1);
  }
  return 1;
}

}  // namespace

void trackProxies(lua_State* state) {
  startRecord(state, true);
  lua_pop(state, 1);
  lua_getglobal(state, "newproxy");
  lua_pushcclosure(state, newRecordedProxy, 1);
  lua_setglobal(state, "newproxy");
}

int finaliseProxies(lua_State* state) {
  // From here on the collector finalises no proxy: every one runs here, inside this host call.
  pushProxies(state);
  if (!lua_istable(state, -1)) return 0;
  lua_pushnil(state);
  lua_setmetatable(state, -2);
  lua_pop(state, 1);
  for (int round = 0; round < 10; ++round) {
    {
      // However long the collection of a big heap takes, it runs none of the script's code.
      const HostWorkScope host;
      lua_gc(state, LUA_GCCOLLECT, 0);
    }
    // Proxies that the finalisers below make go into a new record, for the next round.
    startRecord(state, false);
    const int record = lua_gettop(state);
    const int count = recordCount(state, record);
    if (count == 0) return 0;
    for (int i = count; i > 0; --i) {
      lua_rawgeti(state, record, i);
      if (lua_getmetatable(state, -1)) {
        lua_pushliteral(state, "__gc");
        lua_rawget(state, -2);
        if (!lua_isnil(state, -1)) {
          lua_pushvalue(state, -3);
          lua_call(state, 1, 0);
          lua_pushnil(state);
          lua_setmetatable(state, -3);
        } else {
          lua_pop(state, 1);
        }
        lua_pop(state, 1);
      }
      lua_pop(state, 1);
    }
    lua_settop(state, record - 1);
  }
  // What the last round's finalisers made is dropped unfinalised, as lua_close gives up after
  // its tenth round: lua_close is left only the host's own finalisers.
  pushProxies(state);
  const int record = lua_gettop(state);
  for (int i = recordCount(state, record); i > 0; --i) {
    lua_rawgeti(state, record, i);
    lua_pushnil(state);
    lua_setmetatable(state, -2);
    lua_pop(state, 1);
  }
  lua_settop(state, record - 1);
  return 0;
}
