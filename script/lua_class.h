// The host's Lua classes camera, mesh, shader and spline, and the pattern they share: a class
// table as the global of the class's name, and an object metatable that is neither a global nor
// in the registry but the single upvalue of each of the class's functions.
//
// An object is a full userdata whose block holds one pointer to its heap object: a
// kit::CameraPersp, a kit::TriMesh, a kit::gl::GlslProg (a shared program handle, so host
// copies outlive the Lua object) or a kit::BSpline3f. getmetatable(object) gives the class table.
#pragma once

#include <lua.hpp>

// Sets the global `name` to a new class table M whose functions in `methods` are closures over
// the object metatable T; T gets `__index` and `__metatable` = M and the upvalue-free
// `metamethods`.
void registerLuaClass(lua_State* state, const char* name, const luaL_Reg* metamethods,
                      const luaL_Reg* methods);

// For constructors: pushes a new object with the metatable of upvalue 1 and a null pointer, and
// gives the block so that the caller stores the heap object once it exists.
void** newLuaObject(lua_State* state);

// The preamble of every method: argument 1 must be a userdata with the metatable of upvalue 1,
// else the library's type error naming `className`. Gives the object's pointer.
void* checkLuaObject(lua_State* state, const char* className);

template <typename T>
T* checkLuaObject(lua_State* state, const char* className) {
  return static_cast<T*>(checkLuaObject(state, className));
}

// For finalisers: takes the pointer out of argument 1's block, leaving null behind.
void* takeLuaObject(lua_State* state);

// Registered by openScriptLibraries in this order.
void registerCameraClass(lua_State* state);
void registerMeshClass(lua_State* state);
void registerShaderClass(lua_State* state);
void registerSplineClass(lua_State* state);
