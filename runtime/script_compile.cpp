// Script source to LuaJIT bytecode in a fresh state with the scripts' own libraries.
// Relies on LuaJIT's Lua 5.1 interface (luaL_loadbuffer, lua_dump) and kit's console.
#include "runtime/script_compile.h"

#include <lua.hpp>

#include "kit/console.h"
#include "runtime/script_libraries.h"

int bytecodeWriter(lua_State*, const void* bytes, std::size_t count, void* bytecode) {
  auto* out = static_cast<kit::Buffer*>(bytecode);
  const auto* piece = static_cast<const std::uint8_t*>(bytes);
  out->insert(out->end(), piece, piece + count);
  return 0;
}

kit::Buffer compileScript(const kit::Buffer& source) {
  lua_State* state = luaL_newstate();
  if (!state) {
    kit::console() << "Script compile error: cannot create a Lua state" << std::endl;
    return {};
  }
  openScriptLibraries(state);
  kit::Buffer bytecode;
  if (luaL_loadbuffer(state, reinterpret_cast<const char*>(source.data()), source.size(), "") !=
      0) {
    const char* message = lua_tostring(state, -1);
    kit::console() << "Script compile error: " << (message ? message : "(no message)") << std::endl;
  } else {
    bytecode.reserve(source.size());
    lua_dump(state, bytecodeWriter, &bytecode);
  }
  lua_close(state);
  return bytecode;
}
