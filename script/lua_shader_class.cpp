// The Lua class shader: a GLSL program from package sources with a define prefix, bound and
// unbound by scripts. Relies on the shared class pattern, loadShader and the kit's programs.
#include "kit/gl_glsl_prog.h"
#include "resources/mesh_loader.h"
#include "script/lua_class.h"

namespace {

constexpr const char* kClass = "shader";

// The object (an empty handle) comes first and the texts are checked from the prefix back to the
// vertex name, so a wrong prefix is reported before a wrong name.
int shaderNew(lua_State* state) {
  lua_settop(state, 4);  // the object goes above the arguments, whatever their number
  void** block = newLuaObject(state);
  auto* program = new kit::gl::GlslProg();
  *block = program;
  const char* prefix = luaL_checkstring(state, 4);
  const char* fragmentName = luaL_checkstring(state, 3);
  const char* vertexName = luaL_checkstring(state, 2);
  *program = loadShader(vertexName, fragmentName, prefix);
  return 1;
}

int shaderBind(lua_State* state) {
  checkLuaObject<kit::gl::GlslProg>(state, kClass)->bind();
  return 0;
}

int shaderUnbind(lua_State* state) {
  checkLuaObject<kit::gl::GlslProg>(state, kClass);
  kit::gl::GlslProg::unbind();
  return 0;
}

// Drops this holder's share of the program; a host copy keeps the program alive.
int shaderFinalise(lua_State* state) {
  delete static_cast<kit::gl::GlslProg*>(takeLuaObject(state));
  return 0;
}

}  // namespace

void registerShaderClass(lua_State* state) {
  const luaL_Reg metamethods[] = {{"__gc", shaderFinalise}, {nullptr, nullptr}};
  const luaL_Reg methods[] = {
      {"new", shaderNew}, {"bind", shaderBind}, {"unbind", shaderUnbind}, {nullptr, nullptr}};
  registerLuaClass(state, kClass, metamethods, methods);
}
