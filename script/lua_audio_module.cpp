// The Lua module audio: the music's beat length, its nine spectrum band sums and its time.
// Relies on the music clock and this frame's spectrum.
#include <lua.hpp>

#include "script/lua_modules.h"
#include "resources/music.h"

namespace {

constexpr double kSecondsPerBeat = 0.6854714468393809;

int audioGetBeatTime(lua_State* state) {
  lua_pushnumber(state, kSecondsPerBeat);
  return 1;
}

int audioGetFFTBin(lua_State* state) {
  lua_Integer band = luaL_checkinteger(state, 1);
  // Only the nine band sums exist; anything else is the script's mistake, not a read past them.
  luaL_argcheck(state, band >= 0 && band < kFftBandCount, 1, "band index must be 0 to 8");
  if (!fftValid) getFFT();
  lua_pushnumber(state, fftBands[band]);
  return 1;
}

int audioGetTime(lua_State* state) {
  lua_pushnumber(state, getMusicTime());
  return 1;
}

const luaL_Reg kAudioFunctions[] = {{"getBeatTime", audioGetBeatTime},
                                    {"getFFTBin", audioGetFFTBin},
                                    {"getTime", audioGetTime},
                                    {nullptr, nullptr}};

}  // namespace

int openAudioModule(lua_State* state) {
  luaL_register(state, "audio", kAudioFunctions);
  return 1;
}
