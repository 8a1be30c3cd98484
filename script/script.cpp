// The script host: builds each script's Lua state, loads "fxCommon.s" and the script, calls
// script functions by name and ends the process when one fails. Relies on LuaJIT and the package.
#include "script/script.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "kit/activity.h"
#include "kit/app/launcher.h"
#include "kit/console.h"
#include "kit/process_end.h"
#include "post/post_setters.h"
#include "resources/package.h"
#include "script/chunk_name.h"
#include "script/lua_class.h"
#include "script/lua_float3.h"
#include "script/lua_modules.h"
#include "script/proxy_finalisers.h"
#include "script/script_heap.h"
#include "script/script_libraries.h"
#include "script/script_report.h"
#include "script/script_watch.h"
#include "script/trampolines.h"

std::vector<Script*> scripts;

namespace {

const char* const kInvalidFormat = "Invalid format specified";

// The error value on top of the stack as text; a non-string error still gives a readable line.
std::string errorText(lua_State* state) {
  if (const char* text = lua_tostring(state, -1)) return text;
  return std::string("(error object is a ") + luaL_typename(state, -1) + " value)";
}

// Loads the asset as a chunk named after it and runs it protected. A chunk that does not load is
// not run; one that fails while running keeps what it defined before the error.
void loadAndRun(lua_State* state, const std::string& asset, const std::string& errorPrefix) {
  kit::DataSourceRef source = loadFromPackage(asset);
  const std::string chunk = namedChunk(source->buffer(), asset);
  const kit::Activity running({"in script ", asset, "'s top level"}, kit::Activity::ScriptCall);
  int status = luaL_loadbuffer(state, chunk.data(), chunk.size(), ("=" + asset).c_str());
  pendingHostException() = nullptr;
  ScriptCallScope scope(state);
  if (status == 0) status = lua_pcall(state, 0, LUA_MULTRET, 0);
  if (status != 0) {
    // A host failure that ended the chunk (a missing mesh, a shader that does not compile)
    // leaves the constructor as its own exception; one the chunk caught itself and went on
    // from does not stand in for the chunk's own later error.
    if (std::exception_ptr failure = takeHostException(state)) {
      lua_settop(state, 0);
      std::rethrow_exception(failure);
    }
    if (scriptsStopping()) {
      lua_settop(state, 0);
      throwScriptInterrupted();
    }
    kit::console() << errorPrefix << errorText(state) << std::endl;
  }
  lua_settop(state, 0);
}

// What the window program shows of a failed call besides its log; none by default.
void (*failureShown)(const std::string& report) = nullptr;

// Logs a failed call the way the panic handler does, from the stack level given up: the message
// and one line per level, a deep stack's middle left out. Gives the lines logged.
std::string logScriptError(lua_State* state, int firstLevel, const std::string& message) {
  const std::string report = scriptErrorReport(state, firstLevel, message);
  kit::console() << report << std::flush;
  return report;
}

// What ends the process after a failed call's log: the frame runner's hook writes the frames it
// drew, then the window program shows the report. The script has failed by then: a stop while
// the report is up is no script that did not stop.
void showScriptError(const std::string& report) {
  kit::runProcessEndHook();
  endScriptWork();
  if (failureShown) failureShown(report);
}

// Logs a report made elsewhere (a host exception's, where it was thrown) and ends the process
// with status 1, as a failed call.
[[noreturn]] void endWithReport(const std::string& report) {
  kit::console() << report << std::flush;
  showScriptError(report);
  std::exit(EXIT_FAILURE);
}

// Logs a failed call from the stack level given up and ends the process with status 1.
[[noreturn]] void endWithScriptError(lua_State* state, int firstLevel, const std::string& message) {
  showScriptError(logScriptError(state, firstLevel, message));
  std::exit(EXIT_FAILURE);
}

[[noreturn]] void endWithScriptError(lua_State* state, int firstLevel) {
  endWithScriptError(state, firstLevel, errorText(state));
}

// Message handler of every host call. It runs where a Lua error was raised, with the script's
// stack still in place, and ends the process there: a catch-all anywhere between the host call
// and main (the launcher has one) would otherwise take the error before it could be reported.
// Level 0 is this handler itself. A host exception raised again by coroutine.wrap and a stop of
// the scripts pass on to callOrDie, which reports the first with the lines made where it was
// thrown.
int failedCall(lua_State* state) {
  if (hostExceptionRaised(state) || scriptsStopping()) return 1;
  // LuaJIT's own overflow of the Lua stack inside a C function (a __tostring that formats
  // itself) carries no place: it is placed at the innermost Lua line, as one in Lua code is, or
  // at the script when tail calls have left none.
  if (lua_type(state, -1) == LUA_TSTRING &&
      std::strcmp(lua_tostring(state, -1), "stack overflow") == 0) {
    std::string place = innermostLuaPlace(state);
    if (place.empty()) place = watchedScriptName(state) + ": ";
    endWithScriptError(state, 1, place + "stack overflow");
  }
  endWithScriptError(state, 1);
}

// Pushes the state's one closure of a host C function, made at its first use and kept in the
// registry: the host calls scripts every frame, and a fresh closure per call would be garbage.
void pushKeptFunction(lua_State* state, lua_CFunction function) {
  void* key = reinterpret_cast<void*>(function);
  lua_pushlightuserdata(state, key);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (!lua_isnil(state, -1)) return;
  lua_pop(state, 1);
  lua_pushcfunction(state, function);
  lua_pushlightuserdata(state, key);
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// Calls the function that lies below `argCount` arguments on top of the stack; its results
// replace it. The stop of scripts that the application was asked to quit during is thrown to
// the caller as kit::app::Interrupted (a host function's exception that it ran into, a nested
// script's Interrupted, as that exception), and the stack is back where it was. Every other
// failure ends the process with exit status 1: a Lua error, or calling a value that cannot be
// called, in the message handler; a memory error, which skips the handler, here; a host
// function's exception (a missing mesh, a shader that does not compile), which the message
// handler does not see either, with the report made where it was thrown.
void callOrDie(lua_State* state, int argCount, int results) {
  int function = lua_gettop(state) - argCount;
  pushKeptFunction(state, failedCall);
  lua_insert(state, function);
  pendingHostException() = nullptr;
  ScriptCallScope scope(state);
  int status = lua_pcall(state, argCount, results, function);
  if (status != 0) {
    std::exception_ptr failure = takeHostException(state);
    if (failure && !scriptsStopping()) endWithReport(hostExceptionReport());
    // A memory error carries no position: the script's name says whose heap ran out.
    if (!failure && !scriptsStopping()) {
      if (status == LUA_ERRMEM)
        endWithScriptError(state, 0, watchedScriptName(state) + ": " + errorText(state));
      endWithScriptError(state, 0);
    }
    lua_settop(state, function - 1);
    if (!failure) throwScriptInterrupted();
    std::rethrow_exception(failure);
  }
  lua_remove(state, function);
}

// Whether the value at `index` can be called: a function, or a value whose metatable has __call.
bool callable(lua_State* state, int index) {
  if (lua_isfunction(state, index)) return true;
  if (!luaL_getmetafield(state, index, "__call")) return false;
  lua_pop(state, 1);
  return true;
}

// A 3-vector as the scripts make them, from the three numbers it is given.
int makeVector(lua_State* state) {
  glm::vec3 v(lua_tonumber(state, 1), lua_tonumber(state, 2), lua_tonumber(state, 3));
  pushFloat3(state, v);
  return 1;
}

// The script's float3(x, y, z) of the vector; a script without float3 ends the process.
void pushVector(lua_State* state, const glm::vec3& v) {
  pushKeptFunction(state, makeVector);
  lua_pushnumber(state, v.x);
  lua_pushnumber(state, v.y);
  lua_pushnumber(state, v.z);
  callOrDie(state, 3, 1);
}

// The name that the host hands a reading function as the light userdata of argument 1.
const char* globalName(lua_State* state) {
  return static_cast<const char*>(lua_touserdata(state, 1));
}

// The readers of a script's globals, each called through callOrDie on the script's own state: a
// metamethod on the globals (a strict mode's __index) may raise an error, which then is this
// script's failed call instead of escaping into whichever state called the host.
int pushGlobal(lua_State* state) {
  lua_getglobal(state, globalName(state));
  return 1;
}

int readNumberGlobal(lua_State* state) {
  lua_getglobal(state, globalName(state));
  lua_pushnumber(state, lua_tonumber(state, -1));
  return 1;
}

int readFloat3Global(lua_State* state) {
  lua_getglobal(state, globalName(state));
  const glm::vec3 v = readFloat3(state, -1);
  lua_pushnumber(state, v.x);
  lua_pushnumber(state, v.y);
  lua_pushnumber(state, v.z);
  return 3;
}

// The writer of a script's globals: sets the named global to argument 2, through any
// __newindex that the script has put on its globals.
int writeGlobal(lua_State* state) {
  lua_settop(state, 2);
  lua_setglobal(state, globalName(state));
  return 0;
}

// Sets fields x, y and z of the named global to arguments 2 to 4; anything but a table is an
// error.
int setVectorFields(lua_State* state) {
  lua_getglobal(state, globalName(state));
  const char* const fields[] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    lua_pushvalue(state, 2 + i);
    lua_setfield(state, -2, fields[i]);
  }
  return 0;
}

// Pushes the reader and the global's name, ready for callOrDie with one argument.
void pushReader(lua_State* state, lua_CFunction reader, const char* name) {
  pushKeptFunction(state, reader);
  lua_pushlightuserdata(state, const_cast<char*>(name));
}

// Pushes one argument as its format letter says; false when the letter or the argument is wrong.
bool pushArg(lua_State* state, char letter, const ScriptArg& arg) {
  switch (letter) {
    case 'd':
    case 'i':
      if (arg.kind != ScriptArg::Integer) return false;
      lua_pushinteger(state, arg.integer);
      return true;
    case 'f':
      if (arg.kind == ScriptArg::Number)
        lua_pushnumber(state, arg.number);
      else if (arg.kind == ScriptArg::Integer)
        lua_pushnumber(state, arg.integer);
      else
        return false;
      return true;
    case 'p':
      if (arg.kind != ScriptArg::Pointer) return false;
      lua_pushlightuserdata(state, const_cast<void*>(arg.pointer));
      return true;
    case 's':
      if (arg.kind != ScriptArg::Text || !arg.text) return false;
      lua_pushstring(state, arg.text);
      return true;
    case 'v':
      if (arg.kind != ScriptArg::Vector) return false;
      pushVector(state, arg.vector);
      return true;
    default:
      return false;
  }
}

}  // namespace

Script::Script(const std::string& scriptName, ParamSet* params, std::size_t heapBound)
    : state(nullptr), name(scriptName) {
  state = newBoundedState(heapBound);
  if (!state) throw std::bad_alloc();
  lua_atpanic(state, scriptPanic);
  watchScriptState(state, &name);
  try {
    openScriptLibraries(state);
    setHostFunction(state, "postBegin", postBegin);
    setHostFunction(state, "postEnd", postEnd);
    setHostFunction(state, "postDOF", postDOF);
    setHostFunction(state, "postVignette", postVignette);
    setHostFunction(state, "postColor", postColor);
    setHostFunction(state, "postFlares", postFlares);

    // The shared chunk keeps its own name: its errors point at its lines, and the stack lines
    // of a call show which script's code called it.
    loadAndRun(state, "fxCommon.s", "Common script error: ");
    lua_pushlightuserdata(state, params);
    setScriptGlobal(state, "_params_");
    loadAndRun(state, name, "Script " + name + " error: ");
  } catch (...) {
    // A missing asset leaves the constructor; the half-built state must not outlive it. A Lua
    // error that escaped the host's calls carries no C++ exception: it leaves as this script's.
    std::exception_ptr failure = std::current_exception();
    const std::string message = lua_gettop(state) > 0 ? errorText(state) : "(no message)";
    closeScriptState(state);
    if (failure) std::rethrow_exception(failure);
    throw std::runtime_error("Script " + name + " error: " + message);
  }
  scripts.push_back(this);
}

Script::~Script() {
  // lua_close would drop the error of a finaliser that the script wrote: those run first, as a
  // call of this script. A host function's exception has no caller left to reach here.
  bool finalised = false;
  try {
    pushKeptFunction(state, finaliseProxies);
    callOrDie(state, 0, 0);
    finalised = true;
  } catch (const kit::app::Interrupted&) {
  } catch (const std::exception& e) {
    endWithScriptError(state, 0, name + ": " + e.what());
  } catch (...) {
    endWithScriptError(state, 0, name + ": a host function failed in a finaliser");
  }
  // Stopped half-way, the closing may still run finalisers of the script's own.
  if (finalised)
    closeFinalisedScriptState(state);
  else
    closeScriptState(state);
  scripts.erase(std::remove(scripts.begin(), scripts.end(), this), scripts.end());
}

void Script::invoke(const char* function, const char* format, const ScriptArg* args,
                    std::size_t count, int results) {
  const kit::Activity calling({"in script ", name, "'s call ", function},
                              kit::Activity::ScriptCall);
  // The arguments' pushing is this script's work too: a finaliser may run in it.
  ScriptCallScope scope(state);
  int top = lua_gettop(state);
  pushReader(state, pushGlobal, function);
  callOrDie(state, 1, 1);
  int letters = 0;
  for (const char* letter = format; *letter; ++letter, ++letters) {
    if (static_cast<std::size_t>(letters) >= count || !pushArg(state, *letter, args[letters])) {
      lua_settop(state, top);
      throw kInvalidFormat;
    }
  }
  // Lua's own message for this names neither the script nor the function, and no stack line
  // says where it was called from.
  if (!callable(state, top + 1))
    endWithScriptError(state, 0,
                       name + " has no function " + function + " (attempt to call a " +
                           luaL_typename(state, top + 1) + " value)");
  callOrDie(state, letters, results);
}

double Script::takeNumber() {
  double result = lua_tonumber(state, -1);
  lua_pop(state, 1);
  return result;
}

void* Script::takeUserdata() {
  void* result = nullptr;
  if (lua_type(state, -1) == LUA_TUSERDATA && lua_objlen(state, -1) >= sizeof(void*))
    result = *static_cast<void**>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  return result;
}

VoxelGrid* Script::takeVoxelGrid() {
  VoxelGrid* result = toVoxelGrid(state, -1);
  lua_pop(state, 1);
  return result;
}

int scriptPanic(lua_State* state) {
  // The host's own push into a full heap: as in a call, the name says whose heap it is.
  std::string message = errorText(state);
  if (message == "not enough memory") message = watchedScriptName(state) + ": " + message;
  showScriptError(logScriptError(state, 0, message));
  // The library ends the process with status 1 once this returns.
  return 0;
}

void setScriptFailureShown(void (*show)(const std::string& report)) {
  failureShown = show;
}

double scriptGlobalNumber(const Script& script, const char* name) {
  lua_State* state = script.state;
  pushReader(state, readNumberGlobal, name);
  callOrDie(state, 1, 1);
  const double value = lua_tonumber(state, -1);
  lua_pop(state, 1);
  return value;
}

glm::vec3 scriptGlobalFloat3(const Script& script, const char* name) {
  lua_State* state = script.state;
  pushReader(state, readFloat3Global, name);
  callOrDie(state, 1, 3);
  const glm::vec3 value(lua_tonumber(state, -3), lua_tonumber(state, -2), lua_tonumber(state, -1));
  lua_pop(state, 3);
  return value;
}

void setScriptGlobal(lua_State* state, const char* name) {
  pushReader(state, writeGlobal, name);
  lua_pushvalue(state, -3);
  callOrDie(state, 2, 0);
  lua_pop(state, 1);
}

void setGlobalNumber(Script& script, const char* name, double value) {
  lua_pushnumber(script.state, value);
  setScriptGlobal(script.state, name);
}

void setGlobalVec3(Script& script, const char* name, const glm::vec3& value) {
  lua_State* state = script.state;
  pushReader(state, setVectorFields, name);
  lua_pushnumber(state, value.x);
  lua_pushnumber(state, value.y);
  lua_pushnumber(state, value.z);
  callOrDie(state, 4, 0);
}
