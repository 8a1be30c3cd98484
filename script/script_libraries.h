// The libraries, host modules and classes that every script's Lua state opens, and the bytecode
// compiler shares, so that a script compiles against exactly what it will run with.
#pragma once

struct lua_State;

// Opens base, table, io, string and math, then the host modules and classes.
void openScriptLibraries(lua_State* state);
