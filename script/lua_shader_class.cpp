// The Lua class shader: a GLSL program from package sources with a define prefix, bound and
// unbound by scripts, each counted among the script's object bytes. Relies on the shared class
// pattern, loadShader and the kit's programs.
#include "kit/gl_glsl_prog.h"
#include "resources/mesh_loader.h"
#include "script/lua_class.h"
#include "script/object_bytes.h"

namespace {

constexpr const char* kClass = "shader";

// What the driver holds for a linked program, counted among the script's object bytes. The host
// cannot see it: Mesa's llvmpipe was measured to take 0.4 to 0.9 MiB for each of the show's
// programs, compiled and drawn with.
constexpr double kProgramBytes = 1 << 20;

// The object (an empty handle) comes first and the texts are checked from the prefix back to the
// vertex name, so a wrong prefix is reported before a wrong name. Only a built program counts.
int shaderNew(lua_State* state) {
  lua_settop(state, 4);  // the object goes above the arguments, whatever their number
  void** block = newLuaObject(state);
  auto* program = new kit::gl::GlslProg();
  *block = program;
  const char* prefix = luaL_checkstring(state, 4);
  const char* fragmentName = luaL_checkstring(state, 3);
  const char* vertexName = luaL_checkstring(state, 2);
  if (!objectBytesFit(state, kProgramBytes)) {
    lua_pushfstring(state, "shader.new: cannot build a program of %s and %s", vertexName,
                    fragmentName);
    return refuseObjectBytes(state, kProgramBytes, lua_tostring(state, -1));
  }
  *program = loadShader(vertexName, fragmentName, prefix);
  addObjectBytes(state, kProgramBytes);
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
  auto* program = static_cast<kit::gl::GlslProg*>(takeLuaObject(state));
  if (program && *program) addObjectBytes(state, -kProgramBytes);
  delete program;
  return 0;
}

}  // namespace

void registerShaderClass(lua_State* state) {
  const luaL_Reg metamethods[] = {{"__gc", shaderFinalise}, {nullptr, nullptr}};
  const luaL_Reg methods[] = {
      {"new", shaderNew}, {"bind", shaderBind}, {"unbind", shaderUnbind}, {nullptr, nullptr}};
  registerLuaClass(state, kClass, metamethods, methods);
}
