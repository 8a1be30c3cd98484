// Opens the Lua libraries of a script state: the library's own first, each from an empty stack,
// then the host modules and classes as they exist. Relies on LuaJIT's Lua 5.1 interface.
#include "script/script_libraries.h"

#include <cstring>
#include <exception>
#include <lua.hpp>
#include <string>
#include <utility>

#include "kit/activity.h"
#include "script/lua_class.h"
#include "script/lua_modules.h"
#include "script/object_bytes.h"
#include "script/proxy_finalisers.h"
#include "script/script_report.h"
#include "script/script_watch.h"

namespace {

std::string& pendingReport() {
  static std::string report;
  return report;
}

// What a host exception says, whatever its type.
std::string failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const char* text) {
    return text;
  } catch (...) {
    return "a host function failed";
  }
}

// The report of a failed call for the host exception, made where it was thrown, while the
// script's stack is still there: placed at the script's line that asked, naming the calls it
// happened in, with the stack lines from the C function that threw.
std::string hostFailureReport(lua_State* state, const std::exception_ptr& failure) {
  char calls[512];
  kit::describeActivities(calls, sizeof calls);
  std::string message = innermostLuaPlace(state) + failureText(failure);
  if (calls[0]) message += std::string(" (") + calls + ")";
  return scriptErrorReport(state, 0, message);
}

// Every C function a script calls runs through here. A Lua error raised inside (a foreign
// exception to C++, for which current_exception() is null) passes on untouched. A script that
// loops over host functions is watched here, where the count hook would come too seldom.
int keepHostException(lua_State* state, lua_CFunction function) {
  watchHostCall(state);
  try {
    return function(state);
  } catch (...) {
    if (std::exception_ptr thrown = std::current_exception()) {
      pendingHostException() = thrown;
      pendingReport() = hostFailureReport(state, thrown);
    }
    throw;
  }
}

}  // namespace

std::exception_ptr& pendingHostException() {
  static std::exception_ptr pending;
  return pending;
}

bool hostExceptionRaised(lua_State* state) {
  if (!pendingHostException() || lua_type(state, -1) != LUA_TSTRING) return false;
  // coroutine.wrap raises a coroutine's error again with the caller's position in front.
  static constexpr char kPlain[] = "C++ exception", kPlaced[] = ": C++ exception";
  std::size_t length = 0;
  const char* error = lua_tolstring(state, -1, &length);
  const std::size_t placed = sizeof kPlaced - 1;
  return std::strcmp(error, kPlain) == 0 ||
         (length > placed && std::strcmp(error + length - placed, kPlaced) == 0);
}

const std::string& hostExceptionReport() {
  return pendingReport();
}

std::exception_ptr takeHostException(lua_State* state) {
  const bool raised = hostExceptionRaised(state);
  std::exception_ptr kept = std::exchange(pendingHostException(), nullptr);
  return raised ? kept : nullptr;
}

void openScriptLibraries(lua_State* state) {
  lua_pushlightuserdata(state, reinterpret_cast<void*>(keepHostException));
  luaJIT_setmode(state, -1, LUAJIT_MODE_WRAPCFUNC | LUAJIT_MODE_ON);
  lua_pop(state, 1);
  const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_io, luaopen_string,
                                   luaopen_math};
  for (lua_CFunction open : openers) {
    lua_pushcfunction(state, open);
    lua_call(state, 0, 0);
    lua_settop(state, 0);
  }
  trackProxies(state);
  openObjectBytes(state);
  const lua_CFunction modules[] = {openAppModule, openAudioModule, openNoiseModule,
                                   openParamsModule, openVoxModule};
  for (lua_CFunction open : modules) {
    open(state);
    lua_settop(state, 0);
  }
  void (*const classes[])(lua_State*) = {registerCameraClass, registerMeshClass,
                                         registerShaderClass, registerSplineClass};
  for (auto registerClass : classes) {
    registerClass(state);
    lua_settop(state, 0);
  }
}
