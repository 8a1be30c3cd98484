// The lines that report a script's failed call: the message, then one line per stack level, a
// deep stack's middle left out; and the place of the innermost line of Lua code on the stack.
// Shared by the host's end of a failed call, its keeper of host exceptions and its script watch.
#pragma once

#include <string>

struct lua_State;

// "Script error: ", the message and a line end, then one "SOURCE(LINE): NAME" line per stack
// level from `firstLevel` up (of some twenty thousand levels of a stack overflow, the innermost
// and the outermost ten around "(N stack levels left out)").
std::string scriptErrorReport(lua_State* state, int firstLevel, const std::string& message);

// "SOURCE:LINE: " of the innermost stack level that runs Lua code, as Lua places an error
// message there; empty when no level does.
std::string innermostLuaPlace(lua_State* state);
