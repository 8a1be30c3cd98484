// The test Lua state: opened like a script's, with its small run and read helpers.
// Relies on the script libraries opener and readFloat3.
#include "tests/support/lua_state.h"

#include <gtest/gtest.h>

#include "script/lua_float3.h"
#include "script/script_libraries.h"

namespace testsupport {

LuaState::LuaState(bool withFloat3) : state(luaL_newstate()) {
  openScriptLibraries(state);
  if (withFloat3) {
    EXPECT_EQ(run(kFloat3), "");
  }
}

std::string LuaState::run(const std::string& chunk, int results) {
  if (luaL_loadstring(state, chunk.c_str()) || lua_pcall(state, 0, results, 0)) {
    std::string message = lua_tostring(state, -1);
    lua_pop(state, 1);
    return message;
  }
  return "";
}

double LuaState::number(const std::string& expression) {
  EXPECT_EQ(run("return " + expression, 1), "") << expression;
  double value = lua_tonumber(state, -1);
  lua_settop(state, 0);
  return value;
}

glm::vec3 LuaState::vec3(const std::string& expression) {
  EXPECT_EQ(run("return " + expression, 1), "") << expression;
  const glm::vec3 v = readFloat3(state, -1);
  lua_settop(state, 0);
  return v;
}

}  // namespace testsupport
