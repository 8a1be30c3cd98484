// The Lua class spline: a cubic B-spline through a script's float3 points, closed or with clamped
// ends, sampled for positions and derivatives. Relies on the shared class pattern and float3.
#include <vector>

#include "kit/bspline.h"
#include "kit/console.h"
#include "script/lua_class.h"
#include "script/lua_float3.h"

namespace {

constexpr const char* kClass = "spline";

// Logs every point as it is read ("1: [0,0,0]"), so a script's path can be checked in the log.
int splineNew(lua_State* state) {
  luaL_checktype(state, 2, LUA_TTABLE);
  lua_settop(state, 3);  // the object goes above the arguments, whatever their number
  // The object comes first: once the spline exists nothing that can fail stands before its owner.
  void** block = newLuaObject(state);
  std::vector<glm::vec3> points;
  lua_pushnil(state);
  while (lua_next(state, 2)) {
    // lua_tostring turns a number key into text in place, which would upset lua_next: use a copy.
    lua_pushvalue(state, -2);
    const char* key = lua_tostring(state, -1);
    const glm::vec3 p = readFloat3(state, -2);
    kit::console() << (key ? key : "?") << ": [" << p.x << "," << p.y << "," << p.z << "]"
                   << std::endl;
    points.push_back(p);
    lua_pop(state, 2);
  }
  const bool loop = lua_isboolean(state, 3) && lua_toboolean(state, 3);
  const bool open = !loop;
  *block = new kit::BSpline3f(points, 3, loop, open);
  return 1;
}

int splineGetPosition(lua_State* state) {
  const auto* spline = checkLuaObject<kit::BSpline3f>(state, kClass);
  pushFloat3(state, spline->getPosition(static_cast<float>(luaL_checknumber(state, 2))));
  return 1;
}

int splineGetDerivative(lua_State* state) {
  const auto* spline = checkLuaObject<kit::BSpline3f>(state, kClass);
  pushFloat3(state, spline->getDerivative(static_cast<float>(luaL_checknumber(state, 2))));
  return 1;
}

int splineFinalise(lua_State* state) {
  delete static_cast<kit::BSpline3f*>(takeLuaObject(state));
  return 0;
}

}  // namespace

void registerSplineClass(lua_State* state) {
  const luaL_Reg metamethods[] = {{"__gc", splineFinalise}, {nullptr, nullptr}};
  const luaL_Reg methods[] = {{"new", splineNew},
                              {"getPosition", splineGetPosition},
                              {"getDerivative", splineGetDerivative},
                              {nullptr, nullptr}};
  registerLuaClass(state, kClass, metamethods, methods);
}
