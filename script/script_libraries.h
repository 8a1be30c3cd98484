// The libraries, host modules and classes that every script's Lua state opens, and the bytecode
// compiler shares, so that a script compiles against exactly what it will run with.
#pragma once

#include <exception>
#include <string>

struct lua_State;

// Opens base, table, io, string and math (newproxy recording its proxies, script/
// proxy_finalisers.h), the count of object bytes at 0, then the host modules and classes, and
// routes every C function the state calls through the keeper of host exceptions below.
void openScriptLibraries(lua_State* state);

// The C++ exception that the last failing host function of any script threw. LuaJIT carries a
// C++ exception across Lua frames, but a protected call turns it into the plain error
// "C++ exception" and drops the exception itself, so every C function a script calls keeps it
// here first. hostExceptionRaised() tells whether the error on top of the stack is that plain
// error for a kept exception, also with the position that coroutine.wrap puts in front of it (a
// Lua error raised again, which reaches message handlers); takeHostException() then gives the
// exception and forgets it, and for any other error, or none kept, gives null.
std::exception_ptr& pendingHostException();
bool hostExceptionRaised(lua_State* state);
std::exception_ptr takeHostException(lua_State* state);
// The lines that report the last kept exception as a failed call of its script, made where it
// was thrown: "Script error: SOURCE:LINE: WHAT (in script NAME's call FUNCTION)", WHAT its text,
// then the stack lines from the C function that threw it.
const std::string& hostExceptionReport();
