// The Lua class camera: a kit perspective camera that scripts point and shape. Relies on the
// shared class pattern, float3 reading and the post chain's size for the aspect.
#include "kit/camera.h"
#include "post/post_process.h"
#include "script/lua_class.h"
#include "script/lua_float3.h"

namespace {

constexpr const char* kClass = "camera";
constexpr float kDefaultAspect = 16.0f / 9.0f;

// Takes no arguments, so camera.new() and camera:new() both work.
int cameraNew(lua_State* state) {
  void** block = newLuaObject(state);
  *block = new kit::CameraPersp();
  return 1;
}

int cameraLookAt(lua_State* state) {
  auto* camera = checkLuaObject<kit::CameraPersp>(state, kClass);
  camera->lookAt(readFloat3(state, 2), readFloat3(state, 3), readFloat3(state, 4));
  return 0;
}

int cameraSetFov(lua_State* state) {
  auto* camera = checkLuaObject<kit::CameraPersp>(state, kClass);
  camera->setFov(static_cast<float>(luaL_checknumber(state, 2)));
  return 0;
}

// The aspect follows the picture the scene is drawn into, as the effects' own cameras do.
int cameraSetPerspective(lua_State* state) {
  auto* camera = checkLuaObject<kit::CameraPersp>(state, kClass);
  const float fov = static_cast<float>(luaL_checknumber(state, 2));
  const float nearClip = static_cast<float>(luaL_checknumber(state, 3));
  const float farClip = static_cast<float>(luaL_checknumber(state, 4));
  const float aspect =
      postProcess ? postProcess->targetWidth / postProcess->targetHeight : kDefaultAspect;
  camera->setPerspective(fov, aspect, nearClip, farClip);
  return 0;
}

int cameraFinalise(lua_State* state) {
  delete static_cast<kit::CameraPersp*>(takeLuaObject(state));
  return 0;
}

}  // namespace

void registerCameraClass(lua_State* state) {
  const luaL_Reg metamethods[] = {{"__gc", cameraFinalise}, {nullptr, nullptr}};
  const luaL_Reg methods[] = {{"new", cameraNew},
                              {"lookAt", cameraLookAt},
                              {"setFov", cameraSetFov},
                              {"setPerspective", cameraSetPerspective},
                              {nullptr, nullptr}};
  registerLuaClass(state, kClass, metamethods, methods);
}
