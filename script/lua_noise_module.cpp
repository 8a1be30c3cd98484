// The Lua module noise: derivative and fractal Perlin noise from one generator that every script
// shares. Relies on kit::Perlin and the scripts' float3 for vectors.
#include <cstdint>
#include <lua.hpp>

#include "kit/perlin.h"
#include "script/lua_float3.h"
#include "script/lua_modules.h"

kit::Perlin noisePerlin(4, kit::Perlin::kDefaultSeed);

namespace {

int noiseDnoise(lua_State* state) {
  pushFloat3(state, noisePerlin.dnoise(readFloat3(state, 1)));
  return 1;
}

// The octave count stays set for every later call of both functions, in every script.
int noiseFbm(lua_State* state) {
  glm::vec3 p = readFloat3(state, 1);
  lua_Integer octaves = luaL_checkinteger(state, 2);
  noisePerlin.setOctaves(static_cast<std::uint8_t>(octaves & 0xff));
  lua_pushnumber(state, noisePerlin.fBm(p));
  return 1;
}

const luaL_Reg kNoiseFunctions[] = {{"dnoise", noiseDnoise}, {"fbm", noiseFbm}, {nullptr, nullptr}};

}  // namespace

int openNoiseModule(lua_State* state) {
  luaL_register(state, "noise", kNoiseFunctions);
  return 1;
}
