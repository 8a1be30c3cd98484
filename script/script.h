// The script host: one Lua state per script asset, built with the host's libraries and globals,
// the shared "fxCommon.s" and the script itself, and called by name with a format of arguments.
//
// Script s("fxRoom1.s", &params);            // loads and runs both chunks, logs their errors
// s.call("update", "ffii", t, b, step, code);  // letters: d/i int, f number, p pointer,
// double r = s.callNumber("draw", "f", t);     // s text, v glm::vec3 (made by the script's float3)
//
// A missing asset leaves the constructor as kit::AssetLoadExc. Errors while a chunk loads or first
// runs are logged and the script goes on without what it had not defined yet; an exception that
// a host function throws (a missing mesh in mesh:new) and that ends a chunk leaves the
// constructor as that exception. Any error in a called function or while a global is read or
// written (a Lua error, a memory error, calling one that is not defined, a host function's
// exception) is logged as "Script error: ", the message and one line per stack level (a deep
// stack's middle left out), and ends the process at once with exit status 1, whatever C++
// handlers lie between the call and main. Messages and stack lines name the script's file: a
// function the script lacks gives "NAME has no function FUNCTION (attempt to call a nil
// value)", a memory error "NAME: not enough memory" (each script's Lua heap holds at most
// kScriptHeapBytes, script/script_heap.h), a host exception "NAME:LINE: WHAT (in script NAME's
// call FUNCTION)" placed at the line that called the host.
// A script that the application's quit request stops (script/script_watch.h) ends its chunk or
// call with kit::app::Interrupted instead. A format letter outside the set, or one whose argument
// is missing or of another kind, throws the plain text (const char*) "Invalid format specified"
// before anything is called.
#pragma once

#include <cstddef>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "script/script_heap.h"

struct lua_State;
struct VoxelGrid;
class ParamSet;

// One argument of a call as the host passes it; the format letter decides how Lua receives it.
struct ScriptArg {
  enum Kind { Integer, Number, Pointer, Text, Vector };
  ScriptArg(int value) : kind(Integer), integer(value) {}
  ScriptArg(double value) : kind(Number), number(value) {}
  ScriptArg(const void* value) : kind(Pointer), pointer(value) {}
  ScriptArg(std::nullptr_t) : kind(Pointer), pointer(nullptr) {}
  ScriptArg(const char* value) : kind(Text), text(value) {}
  ScriptArg(const glm::vec3& value) : kind(Vector), vector(value) {}

  Kind kind;
  union {
    int integer;
    double number;
    const void* pointer;
    const char* text;
    glm::vec3 vector;
  };
};

class Script {
 public:
  // Tests give a smaller heap bound.
  Script(const std::string& name, ParamSet* params, std::size_t heapBound = kScriptHeapBytes);
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  template <typename... Args>
  void call(const char* function, const char* format, const Args&... args) {
    const ScriptArg list[] = {ScriptArg(args)..., ScriptArg(0)};
    invoke(function, format, list, sizeof...(Args), 0);
  }
  // The result as a number, 0 when it is not one.
  template <typename... Args>
  double callNumber(const char* function, const char* format, const Args&... args) {
    const ScriptArg list[] = {ScriptArg(args)..., ScriptArg(0)};
    invoke(function, format, list, sizeof...(Args), 1);
    return takeNumber();
  }
  // The pointer held in the returned full userdata (a vox object's grid), null for anything else.
  template <typename... Args>
  void* callUserdata(const char* function, const char* format, const Args&... args) {
    const ScriptArg list[] = {ScriptArg(args)..., ScriptArg(0)};
    invoke(function, format, list, sizeof...(Args), 1);
    return takeUserdata();
  }
  // The grid of a returned vox object; null for anything else, other full userdata included.
  template <typename... Args>
  VoxelGrid* callVoxelGrid(const char* function, const char* format, const Args&... args) {
    const ScriptArg list[] = {ScriptArg(args)..., ScriptArg(0)};
    invoke(function, format, list, sizeof...(Args), 1);
    return takeVoxelGrid();
  }

  lua_State* state;
  std::string name;

 private:
  void invoke(const char* function, const char* format, const ScriptArg* args, std::size_t count,
              int results);
  double takeNumber();
  void* takeUserdata();
  VoxelGrid* takeVoxelGrid();
};

// The live scripts, in order of construction.
extern std::vector<Script*> scripts;

// Panic handler of every script state, for a Lua error outside any call: logs it as a failed
// call is logged; the library then ends the process with exit status 1.
int scriptPanic(lua_State* state);

// Called with the lines that a failed call logged, just before the process ends: the window
// program shows them in a message box. None by default; null removes it.
void setScriptFailureShown(void (*show)(const std::string& report));

// A global of the script's state: a number as the library converts it (0 when missing or not
// numeric), a 3-vector as readFloat3 reads it. Read inside a call on that state, so an error
// raised while reading (a metamethod on the globals) is that script's failed call.
double scriptGlobalNumber(const Script& script, const char* name);
glm::vec3 scriptGlobalFloat3(const Script& script, const char* name);

// Pops the value on top of the state's stack into its global `name`. Written inside a call on
// that state, as the globals are read, so an error raised while writing (a strict mode's
// __newindex) is that script's failed call, and a __newindex that does not return is stopped.
void setScriptGlobal(lua_State* state, const char* name);
// The global `name` := a number, written as setScriptGlobal writes.
void setGlobalNumber(Script& script, const char* name, double value);

// Sets the x, y and z fields of the table held in the global `name` of the script's state
// (fxDestructo hands its model bounds to its script this way). Anything but a table there ends
// the process like a failed call.
void setGlobalVec3(Script& script, const char* name, const glm::vec3& value);
