// The Lua module vox: voxel grids that the metaball scripts fill and hand back to the host, as
// full userdata under the registry metatable "aw.vox". Relies on the voxel grid's operations and
// the count of the script's object bytes.
#include <cstddef>
#include <cstring>
#include <lua.hpp>
#include <stdexcept>

#include "geometry/voxel_grid.h"
#include "script/lua_float3.h"
#include "script/lua_modules.h"
#include "script/object_bytes.h"

namespace {

constexpr const char* kVoxMetatable = "aw.vox";

// A vox object's grid; null only after its finaliser ran (reachable through another finaliser).
VoxelGrid* checkVox(lua_State* state, int index) {
  VoxelGrid* grid = *static_cast<VoxelGrid**>(luaL_checkudata(state, index, kVoxMetatable));
  if (!grid) luaL_argerror(state, index, "vox object already finalised");
  return grid;
}

int voxNew(lua_State* state) {
  const auto nx = static_cast<std::int32_t>(luaL_checkinteger(state, 1));
  const auto ny = static_cast<std::int32_t>(luaL_checkinteger(state, 2));
  const auto nz = static_cast<std::int32_t>(luaL_checkinteger(state, 3));
  // A size past the grid's own limit fails below, when the grid is made.
  const std::size_t bytes = voxelGridCells(nx, ny, nz);
  if (bytes <= kMaxVoxelCells && !objectBytesFit(state, double(bytes))) {
    lua_pushfstring(state, "vox.new: cannot make a %dx%dx%d grid", int(nx), int(ny), int(nz));
    return refuseObjectBytes(state, double(bytes), lua_tostring(state, -1));
  }
  // The object exists before the grid, so a grid is never left without an owner.
  VoxelGrid** block = static_cast<VoxelGrid**>(lua_newuserdata(state, sizeof(VoxelGrid*)));
  *block = nullptr;
  luaL_getmetatable(state, kVoxMetatable);
  lua_setmetatable(state, -2);
  try {
    *block = createVoxelGrid(nx, ny, nz);
  } catch (const std::exception&) {
  }
  if (!*block)
    return luaL_error(state, "vox.new: cannot make a %dx%dx%d grid", int(nx), int(ny), int(nz));
  addObjectBytes(state, double((*block)->cells.size()));
  return 1;
}

// Argument 5 is one radius for all three axes (a number, or a text the library reads as one, as
// for every other number argument) or a float3 of radii; argument 6 must be a number and is
// otherwise unused.
int voxAddBall(lua_State* state) {
  VoxelGrid* grid = checkVox(state, 1);
  glm::vec3 center(static_cast<float>(luaL_checknumber(state, 2)),
                   static_cast<float>(luaL_checknumber(state, 3)),
                   static_cast<float>(luaL_checknumber(state, 4)));
  glm::vec3 radii = lua_isnumber(state, 5) ? glm::vec3(static_cast<float>(lua_tonumber(state, 5)))
                                           : readFloat3(state, 5);
  luaL_checknumber(state, 6);
  grid->addBall(center, radii);
  return 0;
}

int voxBlur(lua_State* state) {
  VoxelGrid* grid = checkVox(state, 1);
  lua_Integer radius = luaL_checkinteger(state, 2);
  // A negative radius blurs nothing rather than wrapping round to the widest blur.
  grid->blur(radius > 0 ? static_cast<std::uint32_t>(radius) : 0u);
  return 0;
}

int voxClear(lua_State* state) {
  checkVox(state, 1)->clear();
  return 0;
}

int voxSetFallOff(lua_State* state) {
  VoxelGrid* grid = checkVox(state, 1);
  grid->setFallOff(static_cast<float>(luaL_checknumber(state, 2)));
  return 0;
}

// Only the exact text "boxes" picks the box mesher; every other text meshes smoothly.
int voxSetMeshMode(lua_State* state) {
  size_t length = 0;
  const char* mode = luaL_checklstring(state, 2, &length);
  VoxelGrid* grid = checkVox(state, 1);
  bool boxes = length == 5 && std::memcmp(mode, "boxes", 5) == 0;
  grid->setMeshMode(boxes ? 0 : 1);
  return 0;
}

int voxFinalise(lua_State* state) {
  VoxelGrid** block = static_cast<VoxelGrid**>(luaL_checkudata(state, 1, kVoxMetatable));
  if (*block) {
    addObjectBytes(state, -double((*block)->cells.size()));
    destroyVoxelGrid(*block);
  }
  *block = nullptr;
  return 0;
}

const luaL_Reg kVoxMethods[] = {{"addBall", voxAddBall},
                                {"blur", voxBlur},
                                {"clear", voxClear},
                                {"setFallOff", voxSetFallOff},
                                {"setMeshMode", voxSetMeshMode},
                                {"__gc", voxFinalise},
                                {nullptr, nullptr}};

const luaL_Reg kVoxFunctions[] = {{"new", voxNew}, {nullptr, nullptr}};

}  // namespace

VoxelGrid* toVoxelGrid(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) return nullptr;
  luaL_getmetatable(state, kVoxMetatable);
  const bool vox = lua_rawequal(state, -1, -2);
  lua_pop(state, 2);
  return vox ? *static_cast<VoxelGrid**>(lua_touserdata(state, index)) : nullptr;
}

int openVoxModule(lua_State* state) {
  luaL_newmetatable(state, kVoxMetatable);
  lua_pushvalue(state, -1);
  lua_setfield(state, -2, "__index");
  luaL_register(state, nullptr, kVoxMethods);
  lua_pop(state, 1);
  luaL_register(state, "vox", kVoxFunctions);
  return 1;
}
