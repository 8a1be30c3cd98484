// The host modules of every script state (app, audio, noise, params, vox) and the shared state
// behind them. Relies on the music clock, parameter sets, kit::Perlin and the voxel grid.
//
// Each opener registers its functions into the global table of its name (reusing one that
// exists) and leaves that table on the stack; openScriptLibraries calls them in the order below.
// Scripts reach their parameter set through the light userdata global "_params_"; a vox object is
// a full userdata holding one VoxelGrid* under the registry metatable "aw.vox".
#pragma once

#include <cstddef>

struct lua_State;
struct VoxelGrid;
namespace kit {
class Perlin;
}

int openAppModule(lua_State* state);
int openAudioModule(lua_State* state);
int openNoiseModule(lua_State* state);
int openParamsModule(lua_State* state);
int openVoxModule(lua_State* state);

// The grid of the vox object at `index`; null for any other value, other full userdata included,
// and for a vox object already finalised.
VoxelGrid* toVoxelGrid(lua_State* state, int index);

// vox.new counts each grid's cells among the script's object bytes (script/object_bytes.h) and
// refuses a grid that would take them past their bound.

// The second value of the last Gaussian pair, waiting for the next draw; shared by every script.
struct GaussianSpare {
  bool held = false;
  float value = 0.0f;
};
extern GaussianSpare gaussianSpare;

// One standard normal number (Marsaglia's polar method on kit::sharedRand()): a pair per accepted
// draw, the spare handed out by the next call.
float nextGaussian();

// The noise of every script: 4 octaves, seed 532; noise.fbm changes its octave count for good.
extern kit::Perlin noisePerlin;
