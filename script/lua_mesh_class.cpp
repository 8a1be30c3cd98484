// The Lua class mesh: a triangle mesh loaded from the package, drawn at once and measured by its
// bounding box, its arrays counted among the script's object bytes. Relies on the shared class
// pattern, loadMesh and the kit's immediate mesh draw.
#include "kit/tri_mesh.h"
#include "resources/mesh_loader.h"
#include "script/lua_class.h"
#include "script/lua_float3.h"
#include "script/object_bytes.h"

namespace {

constexpr const char* kClass = "mesh";

// What the mesh's arrays hold, counted among the script's object bytes.
double meshBytes(const kit::TriMesh& mesh) {
  return double(mesh.positions.capacity() * sizeof(mesh.positions[0]) +
                mesh.normals.capacity() * sizeof(mesh.normals[0]) +
                mesh.colorsRGB.capacity() * sizeof(mesh.colorsRGB[0]) +
                mesh.colorsRGBA.capacity() * sizeof(mesh.colorsRGBA[0]) +
                mesh.texCoords.capacity() * sizeof(mesh.texCoords[0]) +
                mesh.indices.capacity() * sizeof(mesh.indices[0]));
}

// The object exists before the load, so a missing mesh leaves an empty one for the collector
// while the loader's exception leaves the constructor. The mesh's size is known once it is
// loaded: one past the bound is let go at once.
int meshNew(lua_State* state) {
  const char* name = luaL_checkstring(state, 2);
  void** block = newLuaObject(state);
  auto* mesh = new kit::TriMesh();
  *block = mesh;
  try {
    loadMesh(name, *mesh);
  } catch (...) {
    *block = nullptr;
    delete mesh;
    throw;
  }
  const double bytes = meshBytes(*mesh);
  if (!objectBytesFit(state, bytes)) {
    *block = nullptr;
    delete mesh;
    lua_pushfstring(state, "mesh.new: cannot load the mesh %s", name);
    return refuseObjectBytes(state, bytes, lua_tostring(state, -1));
  }
  addObjectBytes(state, bytes);
  return 1;
}

int meshDraw(lua_State* state) {
  kit::gl::draw(*checkLuaObject<kit::TriMesh>(state, kClass));
  return 0;
}

int meshGetCenter(lua_State* state) {
  const auto* mesh = checkLuaObject<kit::TriMesh>(state, kClass);
  pushFloat3(state, kit::calcBoundingBox(*mesh).center());
  return 1;
}

int meshGetDims(lua_State* state) {
  const auto* mesh = checkLuaObject<kit::TriMesh>(state, kClass);
  pushFloat3(state, kit::calcBoundingBox(*mesh).size());
  return 1;
}

int meshFinalise(lua_State* state) {
  auto* mesh = static_cast<kit::TriMesh*>(takeLuaObject(state));
  if (!mesh) return 0;
  addObjectBytes(state, -meshBytes(*mesh));
  delete mesh;
  return 0;
}

}  // namespace

void registerMeshClass(lua_State* state) {
  const luaL_Reg metamethods[] = {{"__gc", meshFinalise}, {nullptr, nullptr}};
  const luaL_Reg methods[] = {{"new", meshNew},
                              {"draw", meshDraw},
                              {"getCenter", meshGetCenter},
                              {"getDims", meshGetDims},
                              {nullptr, nullptr}};
  registerLuaClass(state, kClass, metamethods, methods);
}
