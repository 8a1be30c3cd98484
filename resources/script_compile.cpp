// Script source to LuaJIT bytecode (luaL_loadbuffer, lua_dump) in a bare Lua state: compiling runs
// nothing, so it needs none of the libraries or host modules the script will see when it runs.
#include "resources/script_compile.h"

#include <lua.hpp>

#include "kit/console.h"

int bytecodeWriter(lua_State*, const void* bytes, std::size_t count, void* bytecode) {
  auto* out = static_cast<kit::Buffer*>(bytecode);
  const auto* piece = static_cast<const std::uint8_t*>(bytes);
  out->insert(out->end(), piece, piece + count);
  return 0;
}

namespace {

// The bytecode keeps the empty chunk name, so the library's message starts with `[string ""]`;
// the log says which file that is.
std::string namedMessage(const char* message, const std::string& sourceName) {
  std::string text = message ? message : "(no message)";
  const std::string anonymous = "[string \"\"]";
  if (!sourceName.empty() && text.compare(0, anonymous.size(), anonymous) == 0)
    text.replace(0, anonymous.size(), sourceName);
  return text;
}

}  // namespace

kit::Buffer compileScript(const kit::Buffer& source, const std::string& sourceName) {
  lua_State* state = luaL_newstate();
  if (!state) {
    kit::console() << "Script compile error: cannot create a Lua state" << std::endl;
    return {};
  }
  kit::Buffer bytecode;
  if (luaL_loadbuffer(state, reinterpret_cast<const char*>(source.data()), source.size(), "") !=
      0) {
    kit::console() << "Script compile error: " << namedMessage(lua_tostring(state, -1), sourceName)
                   << std::endl;
  } else {
    bytecode.reserve(source.size());
    lua_dump(state, bytecodeWriter, &bytecode);
  }
  lua_close(state);
  return bytecode;
}
