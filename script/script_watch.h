// The watch that lets a script that does not return be stopped: the window's keys, its close
// box, SIGINT and SIGTERM still end the program while a script loops for ever.
//
// Every script state runs on LuaJIT's interpreter (a compiled loop never runs hooks) with a count
// hook, and every C function that a script calls passes watchHostCall first. Once one host call
// into the scripts has lasted a fifth of a second, these hand what waits for the application to
// it (kit::app's quitRequestedWhileBusy). When the application has been asked to quit, they
// raise an error at every instruction and C call of every script until the outermost host call
// has returned, so no pcall in the scripts keeps it; the host then throws
// kit::app::Interrupted("Script NAME interrupted"), NAME the script that was running.
// Every host call and every closing of a state also tells kit::app's stop deadline which script
// the main thread is in, so that one stuck where no hook runs still ends the process.
// A recursion through C functions (a string.gsub callback calling gsub, coroutines resuming
// coroutines) grows the C stack, which LuaJIT does not check: the hook, which also sees every
// call, and the watch on C functions raise "stack overflow" while a megabyte of it is left, so
// it ends as that script's failed call, as a recursion in Lua does at the Lua stack's limit.
#pragma once

#include <string>

struct lua_State;

// Turns the JIT off and sets the hook; `name` names the script in the interruption's message and
// must live as long as the state.
void watchScriptState(lua_State* state, const std::string* name);

// Brackets every host call into a script state, nested ones included.
class ScriptCallScope {
 public:
  explicit ScriptCallScope(lua_State* state);
  ~ScriptCallScope();
  ScriptCallScope(const ScriptCallScope&) = delete;
  ScriptCallScope& operator=(const ScriptCallScope&) = delete;
};

// The name given to watchScriptState for the state, "(unnamed)" for one never watched.
const std::string& watchedScriptName(lua_State* state);

// Closes a watched state; its finalisers run as that script's work.
void closeScriptState(lua_State* state);
// Closes a watched state whose script's own finalisers have run or been dropped
// (script/proxy_finalisers.h): what is left is the host's work, freeing the heap and running the
// host's finalisers, which the stop deadline never cuts however long a big heap takes.
void closeFinalisedScriptState(lua_State* state);

// Brackets the host's own work inside a host call into a script (a full collection of a state
// that is closing): the stop deadline does not count it, and the script's stretch starts again
// after it.
class HostWorkScope {
 public:
  HostWorkScope();
  ~HostWorkScope();
  HostWorkScope(const HostWorkScope&) = delete;
  HostWorkScope& operator=(const HostWorkScope&) = delete;
};

// A failed call has been reported and the process ends once its report has been shown: no script
// runs any more, so the stop deadline has nothing left to cut.
void endScriptWork();

// Before a C function that the script of `state` calls: raises the stop there once it is due.
void watchHostCall(lua_State* state);

// True from the decision to stop until the outermost host call has returned.
bool scriptsStopping();
// Throws kit::app::Interrupted naming the script that was stopped.
[[noreturn]] void throwScriptInterrupted();
