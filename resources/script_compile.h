// Compiling script source to LuaJIT bytecode for the package. Relies on LuaJIT's Lua 5.1
// interface only, so the asset services need nothing of the script host above them.
#pragma once

#include <cstddef>
#include <string>

#include "kit/buffer.h"

struct lua_State;

// The bytecode of `source` (debug information kept, empty chunk name), or an empty buffer after
// logging "Script compile error: " and the message when it does not compile; the message names
// the script as `sourceName` where one is given.
kit::Buffer compileScript(const kit::Buffer& source, const std::string& sourceName = "");

// The dump writer: appends each piece to the kit::Buffer that `bytecode` points to; always 0.
int bytecodeWriter(lua_State* state, const void* bytes, std::size_t count, void* bytecode);
