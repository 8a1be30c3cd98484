// The Lua module app: logging, the four-character scene codes and Gaussian numbers.
// Relies on kit::console for the log and kit::sharedRand() for the uniform draws.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <lua.hpp>

#include "kit/console.h"
#include "kit/rand.h"
#include "script/lua_modules.h"

GaussianSpare gaussianSpare;

float nextGaussian() {
  if (gaussianSpare.held) {
    gaussianSpare.held = false;
    return gaussianSpare.value;
  }
  kit::Rand& rand = kit::sharedRand();
  float x, y, s;
  do {
    float u1 = rand.nextFloat();
    float u2 = rand.nextFloat();
    x = 2.0f * u1 - 1.0f;
    y = 2.0f * u2 - 1.0f;
    s = x * x + y * y;
  } while (!(s > 0.0f && s < 1.0f));
  float f = std::sqrt(-2.0f * std::log(s) / s);
  gaussianSpare.value = f * y;
  gaussianSpare.held = true;
  return f * x;
}

namespace {

int appPrint(lua_State* state) {
  size_t length = 0;
  const char* text = luaL_checklstring(state, 1, &length);
  kit::console().write(text, static_cast<std::streamsize>(length)) << std::endl;
  return 0;
}

// The first character lands in the highest byte: "bars" is 0x62617273.
int appFcc(lua_State* state) {
  const char* text = luaL_checklstring(state, 1, nullptr);
  double code = 0.0;
  if (std::strlen(text) == 4) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    code = static_cast<double>((std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                               (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]));
  }
  lua_pushnumber(state, code);
  return 1;
}

int appGaussian(lua_State* state) {
  lua_pushnumber(state, nextGaussian());
  return 1;
}

const luaL_Reg kAppFunctions[] = {
    {"print", appPrint}, {"fcc", appFcc}, {"gaussian", appGaussian}, {nullptr, nullptr}};

}  // namespace

int openAppModule(lua_State* state) {
  luaL_register(state, "app", kAppFunctions);
  return 1;
}
