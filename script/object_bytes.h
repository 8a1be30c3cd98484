// The bytes that a script's live host objects (meshes, shaders, grids) hold: one count per state,
// held under one bound and made known to the state's collector. Relies on the state's registry.
//
//   if (!objectBytesFit(state, bytes)) return refuseObjectBytes(state, bytes, "vox.new: ...");
//   ... make the object ...
//   addObjectBytes(state, bytes);    // and addObjectBytes(state, -bytes) in its finaliser
#pragma once

#include <cstddef>

struct lua_State;

// 1 GiB for every state: far above the show's own objects (a few meshes, shaders and
// 64 x 48 x 64 grids per script), well below what would exhaust a viewer's machine. Tests lower
// it to keep their objects small.
std::size_t objectByteBound();
void setObjectByteBound(std::size_t bytes);

// Sets the state's count to 0, so that counting never allocates (a finaliser counts too).
// openScriptLibraries calls it before the modules and classes.
void openObjectBytes(lua_State* state);

// Whether `bytes` more stay within the bound; when they would not at first, one full collection
// finalises what the script dropped (under collectgarbage("stop") too) and the count is asked
// again.
bool objectBytesFit(lua_State* state, double bytes);

// Raises the script's error "WHAT of S MiB: the script's live meshes, shaders and grids hold
// L MiB, and B MiB is the most they may".
int refuseObjectBytes(lua_State* state, double bytes, const char* what);

// Counts bytes in (positive) or out (negative). The collector counts an object as the few bytes
// of its block, never what it holds, so bytes counted in also step it by as much: it then works
// as if they were Lua's own, and a script dropping an object every frame has the dropped ones
// finalised instead of piling up gigabytes.
void addObjectBytes(lua_State* state, double bytes);

std::size_t liveObjectBytes(lua_State* state);
