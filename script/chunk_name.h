// The name a script's messages and stack lines show: the package's bytecode keeps the empty
// chunk name it was compiled under, so a loaded copy carries the script's file name instead.
#pragma once

#include <string>

#include "kit/buffer.h"

// The bytes to load for the script asset `name`: LuaJIT bytecode with an empty chunk name gets
// "=NAME" in its header, which the library shows as NAME ("demo.s:12: boom", "demo.s(12): draw");
// anything else is given as it is. Load source text under "=NAME" for the same messages.
std::string namedChunk(const kit::Buffer& bytes, const std::string& name);
