// The count and call hook of every script state, the watch on the C functions they call, the
// stop they raise once the application has been asked to quit during a long host call, and the
// end of a recursion that would overflow the C stack. Relies on LuaJIT's hooks and mode switch,
// the live scripts list, kit::app's handling of quit requests while the main thread is busy and
// pthread's stack bounds.
#include "script/script_watch.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <lua.hpp>
#include <vector>

#include "kit/app/launcher.h"
#include "kit/app/stop_deadline.h"
#include "script/script.h"
#include "script/script_heap.h"
#include "script/script_report.h"

namespace {

using Clock = std::chrono::steady_clock;

// Between two count hooks the interpreter runs a few milliseconds at most; a frame runs a few
// thousand instructions in all its scripts, so most frames see none (the calls' hooks only look
// at the stack).
constexpr int kHookInstructions = 1 << 20;
// A host call this long is no frame's: from then on the waiting events are looked at this often.
constexpr Clock::duration kBusyAfter = std::chrono::milliseconds(200);
constexpr Clock::duration kPollEvery = std::chrono::milliseconds(50);

constexpr const char* kNameKey = "quon.scriptName";

// The hook sees every call besides every so many instructions: a recursion through C functions
// (a string.gsub whose callback calls gsub again, coroutines resuming coroutines) grows the C
// stack, which LuaJIT does not watch, by a few kilobytes a level at most between two calls.
constexpr int kHookMask = LUA_MASKCOUNT | LUA_MASKCALL;
// What is left of the C stack when such a recursion is ended: the failed call's report and the
// process's end run down there.
constexpr std::size_t kStackReserve = std::size_t(1) << 20;

int callDepth = 0;
Clock::time_point callStart, lastPoll;
bool stopping = false;
std::string stoppedName;

void watchHook(lua_State* state, lua_Debug* debug);

void setHooks(lua_State* running, int instructions) {
  for (Script* script : scripts) lua_sethook(script->state, watchHook, kHookMask, instructions);
  // A script still being constructed is not in the list yet.
  if (running) lua_sethook(running, watchHook, kHookMask, instructions);
}

// The lowest address that the calling thread's C stack may reach before a script's recursion
// is ended there.
std::uintptr_t stackLimit() {
  thread_local std::uintptr_t limit = 0;
  if (limit != 0) return limit;
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
  }
  // A thread whose stack cannot be told is not watched, and not asked again.
  limit = std::max<std::uintptr_t>(
      reinterpret_cast<std::uintptr_t>(low) + std::min(kStackReserve, size / 2), 1);
  return limit;
}

// Ends a recursion that has come near the end of the C stack as the Lua stack's own limit ends
// one: with the error "stack overflow" placed at the innermost line of Lua code, which the
// failed call reports with its stack.
void watchStack(lua_State* state) {
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) > stackLimit()) return;
  // The failed call's message handler is called down there too; an error in it would take the
  // place of the one it reports.
  if (lua_status(state) == LUA_ERRERR) return;
  lua_pushfstring(state, "%sstack overflow", innermostLuaPlace(state).c_str());
  lua_error(state);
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

// Tells the stop deadline the innermost script that the main thread is in, none when empty.
void tellRunningScript() {
  kit::app::setRunningScript(runningScripts.empty() ? nullptr : runningScripts.back()->c_str());
}

void leaveScript() {
  runningScripts.pop_back();
  tellRunningScript();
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

void watchHook(lua_State* state, lua_Debug* debug) {
  watchStack(state);
  // Calls only look at the stack: the stop's clock is read every so many instructions.
  if (debug->event == LUA_HOOKCOUNT && stopDue(state)) raiseStop(state);
}

}  // namespace

void watchScriptState(lua_State* state, const std::string* name) {
  luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  lua_pushlightuserdata(state, const_cast<std::string*>(name));
  lua_setfield(state, LUA_REGISTRYINDEX, kNameKey);
  lua_sethook(state, watchHook, kHookMask, kHookInstructions);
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
  closeBoundedState(state);
  leaveScript();
}

void closeFinalisedScriptState(lua_State* state) {
  const HostWorkScope host;
  closeBoundedState(state);
}

HostWorkScope::HostWorkScope() {
  kit::app::setRunningScript(nullptr);
}

HostWorkScope::~HostWorkScope() {
  tellRunningScript();
}

void endScriptWork() {
  runningScripts.clear();
  tellRunningScript();
}

void watchHostCall(lua_State* state) {
  // A finaliser runs no hook, but the C functions it calls still pass here.
  watchStack(state);
  if (stopDue(state)) raiseStop(state);
}

bool scriptsStopping() {
  return stopping;
}

void throwScriptInterrupted() {
  throw kit::app::Interrupted("Script " + stoppedName + " interrupted");
}
