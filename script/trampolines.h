// Host functions as Lua globals: a closure of a small trampoline whose single upvalue is the
// host function pointer. The trampoline checks the Lua arguments from the last to the first (so
// the error names the highest-numbered wrong one), narrows numbers to float and calls the host.
//
// setHostFunction(state, "postDOF", postDOF);  // picks trampolineI for void(int)
#pragma once

struct lua_State;

int trampolineV(lua_State* state);     // void()
int trampolineF(lua_State* state);     // void(float)
int trampolineI(lua_State* state);     // void(int)
int trampolineFFII(lua_State* state);  // void(float, float, int, int)
int trampolineFFF(lua_State* state);   // void(float, float, float)

// Sets the global `name` to a closure of the trampoline matching the host function's type,
// written as setScriptGlobal (script/script.h) writes a script's globals.
void setHostFunction(lua_State* state, const char* name, void (*function)());
void setHostFunction(lua_State* state, const char* name, void (*function)(float));
void setHostFunction(lua_State* state, const char* name, void (*function)(int));
void setHostFunction(lua_State* state, const char* name, void (*function)(float, float, int, int));
void setHostFunction(lua_State* state, const char* name, void (*function)(float, float, float));
