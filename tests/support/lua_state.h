// A script's Lua state without the Script host, for tests of the modules and classes: the
// libraries, modules and classes of every script, and a minimal float3 when asked for.
#pragma once

#include <glm/glm.hpp>
#include <lua.hpp>
#include <string>

namespace testsupport {

constexpr const char* kFloat3 = "function float3(x, y, z) return {x = x, y = y, z = z} end";

class LuaState {
 public:
  explicit LuaState(bool withFloat3 = true);
  ~LuaState() { lua_close(state); }
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  // Runs the chunk protected; "" when it succeeds (its results then lie on the stack), else the
  // error message.
  std::string run(const std::string& chunk, int results = 0);
  // The value of a Lua expression, the stack emptied afterwards.
  double number(const std::string& expression);
  glm::vec3 vec3(const std::string& expression);
  // The heap object behind the object in global `name`.
  template <typename T>
  T* object(const char* name) {
    lua_getglobal(state, name);
    T* pointer = lua_type(state, -1) == LUA_TUSERDATA ? *static_cast<T**>(lua_touserdata(state, -1))
                                                      : nullptr;
    lua_pop(state, 1);
    return pointer;
  }

  lua_State* state;
};

}  // namespace testsupport
