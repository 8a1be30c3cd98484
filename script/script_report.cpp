// The failed call's report and the innermost Lua place, read from a state's stack through the
// debug interface. Relies on LuaJIT's Lua 5.1 interface.
#include "script/script_report.h"

#include <lua.hpp>
#include <sstream>

namespace {

// A stack overflow leaves some twenty thousand levels: the innermost and the outermost ten say
// where it recursed and where it was called from.
constexpr int kStackEndLines = 10;

void logStackLevel(std::ostream& log, lua_State* state, int level) {
  lua_Debug frame;
  if (!lua_getstack(state, level, &frame)) return;
  lua_getinfo(state, "Sln", &frame);
  log << frame.short_src << "(" << frame.currentline << "): " << (frame.name ? frame.name : "?")
      << '\n';
}

// The number of stack levels from `firstLevel` on. lua_getstack walks down from the innermost
// level, so the end is found by doubling and halving rather than level by level.
int stackDepth(lua_State* state, int firstLevel) {
  lua_Debug frame;
  if (!lua_getstack(state, firstLevel, &frame)) return 0;
  int present = firstLevel, step = 1;
  while (lua_getstack(state, present + step, &frame)) {
    present += step;
    step *= 2;
  }
  int absent = present + step;
  while (absent - present > 1) {
    const int middle = present + (absent - present) / 2;
    (lua_getstack(state, middle, &frame) ? present : absent) = middle;
  }
  return present - firstLevel + 1;
}

}  // namespace

std::string scriptErrorReport(lua_State* state, int firstLevel, const std::string& message) {
  std::ostringstream log;
  log << "Script error: " << message << '\n';
  const int depth = stackDepth(state, firstLevel);
  const bool cut = depth > 2 * kStackEndLines;
  for (int i = 0; i < depth; ++i) {
    if (cut && i == kStackEndLines) {
      log << "(" << depth - 2 * kStackEndLines << " stack levels left out)\n";
      i = depth - kStackEndLines;
    }
    logStackLevel(log, state, firstLevel + i);
  }
  return log.str();
}

std::string innermostLuaPlace(lua_State* state) {
  lua_Debug level;
  for (int i = 0; lua_getstack(state, i, &level); ++i) {
    lua_getinfo(state, "Sl", &level);
    if (level.currentline > 0)
      return std::string(level.short_src) + ":" + std::to_string(level.currentline) + ": ";
  }
  return "";
}
