// The 3-vectors that the host and its scripts exchange: tables with x, y and z, built only by the
// scripts' own global function float3 so that every vector a script sees has its methods.
//
//   glm::vec3 p = readFloat3(state, 1);   // a table's x, y, z (0 where missing); (0,0,0) otherwise
//   pushFloat3(state, p);                 // float3(p.x, p.y, p.z), its result left on the stack
//
// pushFloat3 calls float3 unprotected: a script without it gets the library's error for calling a
// nil value, raised in whatever called the host.
#pragma once

#include <glm/vec3.hpp>

struct lua_State;

glm::vec3 readFloat3(lua_State* state, int index);
void pushFloat3(lua_State* state, const glm::vec3& v);
