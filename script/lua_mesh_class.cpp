// The Lua class mesh: a triangle mesh loaded from the package, drawn at once and measured by its
// bounding box. Relies on the shared class pattern, loadMesh and the kit's immediate mesh draw.
#include "kit/tri_mesh.h"
#include "resources/mesh_loader.h"
#include "script/lua_class.h"
#include "script/lua_float3.h"

namespace {

constexpr const char* kClass = "mesh";

// The object exists before the load, so a missing mesh leaves an empty one for the collector
// while the loader's exception leaves the constructor.
int meshNew(lua_State* state) {
  const char* name = luaL_checkstring(state, 2);
  void** block = newLuaObject(state);
  auto* mesh = new kit::TriMesh();
  *block = mesh;
  loadMesh(name, *mesh);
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
  delete static_cast<kit::TriMesh*>(takeLuaObject(state));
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
