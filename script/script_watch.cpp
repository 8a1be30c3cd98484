// The count hook of every script state, the watch on the C functions they call, and the stop
// they raise once the application has been asked to quit during a long host call. Relies on
// LuaJIT's hooks and mode switch, the live scripts list and kit::app's handling of quit requests
// while the main thread is busy.
#include "script/script_watch.h"

#include <chrono>
#include <lua.hpp>
#include <vector>

#include "kit/app/launcher.h"
#include "kit/app/stop_deadline.h"
#include "script/script.h"

namespace {

using Clock = std::chrono::steady_clock;

// Between two hooks the interpreter runs a few milliseconds at most; a frame runs a few
// thousand instructions in all its scripts, so most frames see no hook at all.
constexpr int kHookInstructions = 1 << 20;
// A host call this long is no frame's: from then on the waiting events are looked at this often.
constexpr Clock::duration kBusyAfter = std::chrono::milliseconds(200);
constexpr Clock::duration kPollEvery = std::chrono::milliseconds(50);

constexpr const char* kNameKey = "quon.scriptName";

int callDepth = 0;
Clock::time_point callStart, lastPoll;
bool stopping = false;
std::string stoppedName;

void watchHook(lua_State* state, lua_Debug* debug);

void setHooks(lua_State* running, int instructions) {
  for (Script* script : scripts) lua_sethook(script->state, watchHook, LUA_MASKCOUNT, instructions);
  // A script still being constructed is not in the list yet.
  if (running) lua_sethook(running, watchHook, LUA_MASKCOUNT, instructions);
}

const std::string kUnnamed = "(unnamed)";

const std::string& nameOf(lua_State* state) {
  lua_getfield(state, LUA_REGISTRYINDEX, kNameKey);
  const auto* name = static_cast<const std::string*>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  return name ? *name : kUnnamed;
}

// The scripts that the main thread is in, innermost last, as the stop deadline last heard.
std::vector<const std::string*> runningScripts;

void enterScript(lua_State* state) {
  runningScripts.push_back(&nameOf(state));
  kit::app::setRunningScript(runningScripts.back()->c_str());
}

void leaveScript() {
  runningScripts.pop_back();
  kit::app::setRunningScript(runningScripts.empty() ? nullptr : runningScripts.back()->c_str());
}

// Whether the scripts are to stop, deciding it when the outermost call has been busy for long
// and the application has been asked to quit meanwhile.
bool stopDue(lua_State* state) {
  if (stopping) return true;
  if (callDepth == 0) return false;
  const Clock::time_point now = Clock::now();
  if (now - callStart < kBusyAfter || now - lastPoll < kPollEvery) return false;
  lastPoll = now;
  if (!kit::app::quitRequestedWhileBusy()) return false;
  stopping = true;
  stoppedName = nameOf(state);
  setHooks(state, 1);
  return true;
}

void raiseStop(lua_State* state) {
  lua_pushliteral(state, "interrupted");
  lua_error(state);
}

void watchHook(lua_State* state, lua_Debug*) {
  if (stopDue(state)) raiseStop(state);
}

}  // namespace

void watchScriptState(lua_State* state, const std::string* name) {
  luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  lua_pushlightuserdata(state, const_cast<std::string*>(name));
  lua_setfield(state, LUA_REGISTRYINDEX, kNameKey);
  lua_sethook(state, watchHook, LUA_MASKCOUNT, kHookInstructions);
}

ScriptCallScope::ScriptCallScope(lua_State* state) {
  enterScript(state);
  if (callDepth++ == 0) callStart = lastPoll = Clock::now();
}

ScriptCallScope::~ScriptCallScope() {
  leaveScript();
  if (--callDepth > 0 || !stopping) return;
  stopping = false;
  setHooks(nullptr, kHookInstructions);
}

const std::string& watchedScriptName(lua_State* state) {
  return nameOf(state);
}

void closeScriptState(lua_State* state) {
  enterScript(state);
  lua_close(state);
  leaveScript();
}

void watchHostCall(lua_State* state) {
  if (stopDue(state)) raiseStop(state);
}

bool scriptsStopping() {
  return stopping;
}

void throwScriptInterrupted() {
  throw kit::app::Interrupted("Script " + stoppedName + " interrupted");
}
