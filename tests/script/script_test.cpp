// The script host: loading with its logged errors, the live-script list, the call formats and
// their results, the trampolines, and the panic that ends the process on a failed call.
// Relies on fixture scripts in a temporary asset folder read through the package's loose files.
#include "script/script.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <lua.hpp>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "geometry/voxel_grid.h"
#include "kit/app/stop_deadline.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/data_source.h"
#include "script/trampolines.h"

namespace fs = std::filesystem;

namespace {

const char* const kCommon = R"(
function float3(x, y, z) return {x = x, y = y, z = z} end
commonSawParams = (_params_ ~= nil)
)";

// Records its arguments as "type:value" items in the global "seen".
const char* const kProbe = R"(
function probe(...)
  local out = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    if type(v) == "table" then out[i] = "table:" .. v.x .. "," .. v.y .. "," .. v.z
    elseif type(v) == "userdata" then out[i] = "userdata:" .. (v == _params_ and "params" or "other")
    else out[i] = type(v) .. ":" .. tostring(v) end
  end
  seen = table.concat(out, " ")
  return 7.25
end
function nothing() end
function text() return "abc" end
function number() return 2 end
)";

class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("quon_script_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(dir);
    kit::setConsoleStream(&log);
    write("fxCommon.s", kCommon);
  }
  void TearDown() override {
    kit::setConsoleStream(nullptr);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  int linesStartingWith(const std::string& prefix) const {
    std::istringstream in(log.str());
    int count = 0;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) ++count;
    return count;
  }
  static std::string global(Script& script, const char* name) {
    lua_getglobal(script.state, name);
    std::string value = lua_isnil(script.state, -1) ? "nil"
                        : lua_isboolean(script.state, -1)
                            ? (lua_toboolean(script.state, -1) ? "true" : "false")
                            : lua_tostring(script.state, -1);
    lua_pop(script.state, 1);
    return value;
  }

  fs::path dir;
  std::ostringstream log;
};

// Scripts reach the host as bytecode: a syntax error is already reported by the compiler, and
// the script then arrives empty.
TEST_F(ScriptHostTest, BrokenChunksAreLoggedOnceAndKeepWhatRanBefore) {
  struct Case {
    const char* source;
    const char* line;          // the one "Script " line
    const char* earlyDefined;  // "1" when the chunk ran up to its error, else "nil"
    const char* message;
  };
  const Case cases[] = {
      {"early = 1\nfunction update() early = early + 1 end\nerror('late')\nlater = 1\n",
       "Script fxBroken.s error: ", "1", "late"},
      {"early = 1\nfunction update( end\n", "Script compile error: ", "nil", "expected near 'end'"},
  };
  for (const Case& c : cases) {
    log.str("");
    write("fxBroken.s", c.source);
    Script script("fxBroken.s", nullptr);
    EXPECT_EQ(linesStartingWith("Script "), 1) << log.str();
    EXPECT_EQ(linesStartingWith(c.line), 1) << log.str();
    EXPECT_NE(log.str().find(c.message), std::string::npos) << log.str();
    EXPECT_EQ(global(script, "early"), c.earlyDefined);
    EXPECT_EQ(global(script, "later"), "nil");
    if (std::string(c.earlyDefined) != "nil") {
      script.call("update", "");
      EXPECT_EQ(global(script, "early"), "2");
    }
  }
}

// A script's top level that loads a missing mesh or shader fails the way the loader does, so
// that the application's setup shows its loading message instead of running a broken scene.
TEST_F(ScriptHostTest, HostLoadFailuresAtTheTopLevelLeaveTheConstructor) {
  write("fxMissingMesh.s", "m = mesh:new('noSuchMesh')\n");
  write("fxMissingShader.s", "s = shader:new('noSuch.vert', 'noSuch.frag', '')\n");
  for (const char* name : {"fxMissingMesh.s", "fxMissingShader.s"}) {
    std::size_t live = scripts.size();
    EXPECT_THROW(Script(name, nullptr), kit::AssetLoadExc) << name;
    EXPECT_EQ(scripts.size(), live);
  }
  // The next script's ordinary errors are still logged, not mistaken for the earlier failure.
  write("fxBroken.s", "error('plain')\n");
  Script script("fxBroken.s", nullptr);
  EXPECT_EQ(linesStartingWith("Script fxBroken.s error: "), 1) << log.str();
}

// A chunk that caught a loader's failure itself and went on is judged by its own later error.
TEST_F(ScriptHostTest, CaughtHostFailureDoesNotReplaceTheChunksOwnError) {
  write("fxCaught.s", "caught = not pcall(mesh.new, mesh, 'noSuchMesh')\nerror('own failure')\n");
  std::unique_ptr<Script> script;
  ASSERT_NO_THROW(script = std::make_unique<Script>("fxCaught.s", nullptr));
  EXPECT_EQ(global(*script, "caught"), "true");
  EXPECT_EQ(linesStartingWith("Script fxCaught.s error: "), 1) << log.str();
  EXPECT_NE(log.str().find("own failure"), std::string::npos) << log.str();
}

void throwingHost() {
  throw std::runtime_error("host failed");
}
void throwingHostText() {
  throw "Duplicate parameter";
}

Script* hostEffect = nullptr;
void drawHostEffect(float, float, int, int) {
  hostEffect->call("update", "");
}

// The script's function `function` called from the host, under a catch-all as the show's frames
// run under the launcher's; "nested" is fxDraw.s's update called from the timeline's draw.
void callThrowing(const char* function) {
  Script script("fxDraw.s", nullptr);
  setHostFunction(script.state, "hostThrow", throwingHost);
  setHostFunction(script.state, "hostThrowText", throwingHostText);
  try {
    if (std::string(function) != "nested") {
      script.call(function, "");
      return;
    }
    Script timeline("fxTimeline.s", nullptr);
    hostEffect = &script;
    setHostFunction(timeline.state, "drawEffect", drawHostEffect);
    timeline.call("draw", "");
  } catch (...) {
    std::cerr << "reached the caller" << std::endl;
  }
}

// An exception thrown by a host function inside a called script function (a missing mesh, a
// failing callback, whatever it throws) is that script's failed call: placed at the script's line
// that asked, naming the calls it happened in, with the stack lines from the host function. One
// that the script catches itself is no failure.
TEST_F(ScriptHostTest, HostExceptionsInCalledFunctionsAreThatScriptsFailedCalls) {
  write("fxDraw.s",
        "function drawMissing() m = mesh:new('noSuchMesh') end\n"
        "function drawThrowing() hostThrow() end\n"
        "function drawThrowingText() hostThrowText() end\n"
        "function deeper() drawMissing() end\n"
        "function drawWrapped() coroutine.wrap(function() hostThrow() end)() end\n"
        "function update() drawMissing() end\n"
        "function caught() return pcall(mesh.new, mesh, 'noSuchMesh') and 1 or 2 end\n");
  write("fxTimeline.s", "function draw()\n  drawEffect(1, 2, 3, 4)\nend\n");
  struct Case {
    const char* function;
    const char* lines;
  };
  const Case cases[] = {
      {"drawMissing",
       "Script error: fxDraw\\.s:1: Asset not found: noSuchMesh\\.obj \\(in script fxDraw\\.s's "
       "call drawMissing\\)\n\\[C\\]\\(-1\\): new\nfxDraw\\.s\\(1\\): \\?\n"},
      {"drawThrowing",
       "Script error: fxDraw\\.s:2: host failed \\(in script fxDraw\\.s's call drawThrowing\\)\n"
       "\\[C\\]\\(-1\\): hostThrow\nfxDraw\\.s\\(2\\): \\?\n"},
      {"drawThrowingText", "Script error: fxDraw\\.s:3: Duplicate parameter \\(in script"},
      {"deeper",
       "Script error: fxDraw\\.s:1: Asset not found: noSuchMesh\\.obj \\(in script fxDraw\\.s's "
       "call deeper\\)\n\\[C\\]\\(-1\\): new\nfxDraw\\.s\\(1\\): drawMissing\nfxDraw\\.s\\(4\\): "
       "\\?\n"},
      // Inside a coroutine the lines are the coroutine's, where the host was asked.
      {"drawWrapped",
       "Script error: fxDraw\\.s:5: host failed \\(in script fxDraw\\.s's call "
       "drawWrapped\\)\n\\[C\\]\\(-1\\): hostThrow\nfxDraw\\.s\\(5\\): \\?\n"},
      // The innermost script's own call fails: the timeline's draw that called it is named too.
      {"nested",
       "Script error: fxDraw\\.s:1: Asset not found: noSuchMesh\\.obj \\(in script fxDraw\\.s's "
       "call update, in script fxTimeline\\.s's call draw\\)\n\\[C\\]\\(-1\\): new\n"
       "fxDraw\\.s\\(1\\): drawMissing\nfxDraw\\.s\\(6\\): \\?\n"},
  };
  kit::setConsoleStream(nullptr);
  for (const Case& c : cases)
    EXPECT_EXIT(callThrowing(c.function), ::testing::ExitedWithCode(1), std::string("\n") + c.lines)
        << c.function;
  kit::setConsoleStream(&log);
  Script script("fxDraw.s", nullptr);
  const int top = lua_gettop(script.state);
  EXPECT_EQ(script.callNumber("caught", ""), 2.0);
  EXPECT_EQ(lua_gettop(script.state), top);
}

TEST_F(ScriptHostTest, BrokenCommonScriptIsLoggedPerScriptAndScriptsStillLoad) {
  struct Case {
    const char* common;
    const char* line;
  };
  const Case cases[] = {
      {"function float3(x, y, z) return {} end\nerror('common broke')\n", "Common script error: "},
      {"function float3(x, y, z\n", "Script compile error: "},
  };
  write("fxA.s", "function value() return 1 end\n");
  write("fxB.s", "function value() return 2 end\n");
  for (const Case& c : cases) {
    log.str("");
    write("fxCommon.s", c.common);
    Script a("fxA.s", nullptr);
    Script b("fxB.s", nullptr);
    EXPECT_EQ(linesStartingWith(c.line), 2) << log.str();
    EXPECT_EQ(linesStartingWith("Script fx"), 0) << log.str();
    EXPECT_EQ(a.callNumber("value", ""), 1);
    EXPECT_EQ(b.callNumber("value", ""), 2);
  }
}

TEST_F(ScriptHostTest, CommonScriptRunsBeforeParamsAreSet) {
  write("fxProbe.s", kProbe);
  int marker = 0;
  Script script("fxProbe.s", reinterpret_cast<ParamSet*>(&marker));
  EXPECT_EQ(global(script, "commonSawParams"), "false");
  script.call("probe", "p", &marker);
  EXPECT_EQ(global(script, "seen"), "userdata:params");
  EXPECT_EQ(log.str().find("error"), std::string::npos) << log.str();
}

TEST_F(ScriptHostTest, FormatLettersPushTheirArgumentsInOrder) {
  write("fxProbe.s", kProbe);
  Script script("fxProbe.s", nullptr);
  script.call("probe", "ffii", 1.5, 2.0f, 3, 7);
  EXPECT_EQ(global(script, "seen"), "number:1.5 number:2 number:3 number:7");
  script.call("probe", "dsv", -4, "text", glm::vec3(1, 2.5f, -3));
  EXPECT_EQ(global(script, "seen"), "number:-4 string:text table:1,2.5,-3");
  script.call("probe", "p", &script);
  EXPECT_EQ(global(script, "seen"), "userdata:other");
  script.call("probe", "");
  EXPECT_EQ(global(script, "seen"), "");
  EXPECT_EQ(lua_gettop(script.state), 0);
}

TEST_F(ScriptHostTest, InvalidFormatThrowsBeforeCalling) {
  write("fxProbe.s", kProbe);
  Script script("fxProbe.s", nullptr);
  auto expectInvalid = [&](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const char* text) {
      EXPECT_STREQ(text, "Invalid format specified");
    }
    EXPECT_EQ(global(script, "seen"), "nil");
    EXPECT_EQ(lua_gettop(script.state), 0);
  };
  expectInvalid([&] { script.call("probe", "fx", 1.0, 2.0); });
  expectInvalid([&] { script.call("probe", "ff", 1.0); });
  expectInvalid([&] { script.call("probe", "s", 3); });
  expectInvalid([&] { script.callNumber("probe", "i", 2.5); });
  expectInvalid([&] { script.callUserdata("probe", "v", 1.0); });
}

int pushBoxedPointer(lua_State* state) {
  void** block = static_cast<void**>(lua_newuserdata(state, sizeof(void*)));
  *block = lua_touserdata(state, 1);
  return 1;
}

TEST_F(ScriptHostTest, CallResultsAreTakenAsTheirKindOrNothing) {
  write("fxProbe.s", kProbe + std::string("function boxed(p) return box(p) end\n"
                                          "local g = vox.new(2, 3, 4)\n"
                                          "function grid() return g end\n"
                                          "function cameraObject() return camera.new() end\n"));
  Script script("fxProbe.s", nullptr);
  lua_register(script.state, "box", pushBoxedPointer);
  EXPECT_EQ(script.callNumber("nothing", "f", 1.0), 0.0);
  EXPECT_EQ(script.callNumber("text", ""), 0.0);
  EXPECT_EQ(script.callNumber("probe", "f", 1.0), 7.25);
  int target = 0;
  EXPECT_EQ(script.callUserdata("boxed", "p", &target), &target);
  EXPECT_EQ(script.callUserdata("number", ""), nullptr);
  EXPECT_EQ(script.callUserdata("nothing", ""), nullptr);
  // Only a vox object gives a grid; another class's object or any other full userdata does not.
  VoxelGrid* grid = script.callVoxelGrid("grid", "");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->nz, 4);
  EXPECT_EQ(script.callVoxelGrid("cameraObject", ""), nullptr);
  EXPECT_EQ(script.callVoxelGrid("boxed", "p", &target), nullptr);
  EXPECT_EQ(script.callVoxelGrid("number", ""), nullptr);
  EXPECT_EQ(lua_gettop(script.state), 0);
}

TEST_F(ScriptHostTest, ScriptsListHoldsExactlyTheLiveOnes) {
  write("fxA.s", "");
  ASSERT_TRUE(scripts.empty());
  auto* a = new Script("fxA.s", nullptr);
  auto* b = new Script("fxA.s", nullptr);
  auto* c = new Script("fxA.s", nullptr);
  EXPECT_EQ(scripts, (std::vector<Script*>{a, b, c}));
  delete b;
  EXPECT_EQ(scripts, (std::vector<Script*>{a, c}));
  EXPECT_THROW(Script("fxMissing.s", nullptr), kit::AssetLoadExc);
  EXPECT_EQ(scripts, (std::vector<Script*>{a, c}));
  delete a;
  EXPECT_EQ(scripts, (std::vector<Script*>{c}));
  delete c;
  EXPECT_TRUE(scripts.empty());
}

TEST_F(ScriptHostTest, SetGlobalVec3WritesTheTableFields) {
  write("fxA.s",
        "modelCenter = float3(0, 0, 0)\nfunction sum() "
        "return modelCenter.x + 10 * modelCenter.y + 100 * modelCenter.z end\n");
  Script script("fxA.s", nullptr);
  setGlobalVec3(script, "modelCenter", glm::vec3(1, 2, 3));
  EXPECT_EQ(script.callNumber("sum", ""), 321);
}

// The host's per-frame calls (an effect's update, the timeline's draw, fxDestructo's model
// globals, the reads of globals) make nothing in the script's state once each has been made the
// first time.
TEST_F(ScriptHostTest, RepeatedHostCallsLeaveNoGarbageInTheState) {
  write("fxA.s",
        "modelCenter = float3(0, 0, 0)\nfunction update(a, b, c, d) end\n"
        "function draw(t) return t end\n");
  Script script("fxA.s", nullptr);
  auto frame = [&script] {
    setGlobalVec3(script, "modelCenter", glm::vec3(1, 2, 3));
    EXPECT_EQ(scriptGlobalFloat3(script, "modelCenter"), glm::vec3(1, 2, 3));
    EXPECT_EQ(scriptGlobalNumber(script, "missing"), 0.0);
    script.call("update", "ffii", 1.5, 2.0, 3, 7);
    EXPECT_EQ(script.callNumber("draw", "f", 4.0), 4.0);
  };
  frame();
  lua_gc(script.state, LUA_GCSTOP, 0);
  const int before =
      lua_gc(script.state, LUA_GCCOUNTB, 0) + 1024 * lua_gc(script.state, LUA_GCCOUNT, 0);
  for (int i = 0; i < 100; ++i) frame();
  const int after =
      lua_gc(script.state, LUA_GCCOUNTB, 0) + 1024 * lua_gc(script.state, LUA_GCCOUNT, 0);
  EXPECT_EQ(after, before);
}

// Records what the trampolines hand to the host.
std::string hostSeen;
void hostV() {
  hostSeen = "V";
}
void hostF(float a) {
  hostSeen = "F " + std::to_string(a);
}
void hostI(int a) {
  hostSeen = "I " + std::to_string(a);
}
void hostFFII(float a, float b, int c, int d) {
  hostSeen = "FFII " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
             std::to_string(d);
}
void hostFFF(float a, float b, float c) {
  hostSeen = "FFF " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
}

TEST_F(ScriptHostTest, TrampolinesCheckArgumentsFromLastToFirst) {
  write("fxA.s", R"(
function try(f, ...)
  local ok, message = pcall(_G[f], ...)
  return ok and "ok" or message
end
)");
  Script script("fxA.s", nullptr);
  setHostFunction(script.state, "v", hostV);
  setHostFunction(script.state, "f", hostF);
  setHostFunction(script.state, "i", hostI);
  setHostFunction(script.state, "ffii", hostFFII);
  setHostFunction(script.state, "fff", hostFFF);
  struct Case {
    const char* chunk;
    const char* result;  // "ok" or a part of the error message
    const char* host;    // what the host got, when called
  };
  const Case cases[] = {
      {"return try('v')", "ok", "V"},
      {"return try('f', 0.1)", "ok", "F 0.100000"},
      {"return try('i', 42)", "ok", "I 42"},
      {"return try('ffii', 1.5, '2', 3, 7)", "ok", "FFII 1.500000 2.000000 3 7"},
      {"return try('fff', 1, 2, 3)", "ok", "FFF 1.000000 2.000000 3.000000"},
      {"return try('ffii', 'a', 2, 3, 'b')", "bad argument #4", ""},
      {"return try('ffii', 'a', 'b', 3, 4)", "bad argument #2", ""},
      {"return try('fff', 'a', 'b')", "bad argument #3", ""},
      {"return try('f')", "bad argument #1", ""},
      {"return try('postDOF')", "bad argument #1", ""},
      {"return try('postColor', 1, 0)", "bad argument #3", ""},
      {"return try('postBegin') .. try('postEnd') .. try('postDOF', 1) .. try('postVignette', 1)"
       " .. try('postColor', 1, 0, 0) .. try('postFlares', 1, 2, 3)",
       "okokokokokok", ""},
  };
  for (const Case& c : cases) {
    hostSeen.clear();
    ASSERT_EQ(luaL_loadstring(script.state, c.chunk), 0);
    lua_call(script.state, 0, 1);
    std::string result = lua_tostring(script.state, -1);
    lua_pop(script.state, 1);
    EXPECT_NE(result.find(c.result), std::string::npos) << c.chunk << " gave " << result;
    EXPECT_EQ(hostSeen, c.host) << c.chunk;
  }
}

void callFailingUpdate() {
  Script script("fxFailing.s", nullptr);
  script.call("update", "ffii", 1.0, 0.5, 2, 3);
}
void callMissingUpdate() {
  Script script("fxNoUpdate.s", nullptr);
  script.call("update", "ffii", 1.0, 0.5, 2, 3);
}
void callNumberUpdate() {
  Script script("fxNumberUpdate.s", nullptr);
  script.callNumber("update", "f", 1.0);
}
// What the window program would show: the report, on standard error here.
void showOnStandardError(const std::string& report) {
  std::cerr << "shown[" << report << "]" << std::endl;
}
void callFailingUpdateShowingIt() {
  setScriptFailureShown(showOnStandardError);
  callFailingUpdate();
}
void callWithoutFloat3() {
  Script script("fxNoFloat3.s", nullptr);
  script.call("update", "v", glm::vec3(1, 2, 3));
}
void setVectorOnNil() {
  Script script("fxNoUpdate.s", nullptr);
  setGlobalVec3(script, "modelDims", glm::vec3(1, 2, 3));
}

// The calls run under the test body's own catch-all, as the show's frames run under the
// launcher's: the error must still be reported and end the process.
TEST_F(ScriptHostTest, FailedCallsEndTheProcessWithTheStack) {
  write("fxNoUpdate.s", "x = 1\n");
  write("fxNumberUpdate.s", "update = 5\n");
  write("fxNoFloat3.s", "float3 = nil\nfunction update(v) end\n");
  write("fxFailing.s", "function inner() error('boom') end\nfunction update() inner() end\n");
  kit::setConsoleStream(nullptr);
  // A callback the script lacks is named with the script, as the library's message is not.
  EXPECT_EXIT(callMissingUpdate(), ::testing::ExitedWithCode(1),
              "\nScript error: fxNoUpdate\\.s has no function update \\(attempt to call a nil "
              "value\\)\n$");
  EXPECT_EXIT(callNumberUpdate(), ::testing::ExitedWithCode(1),
              "\nScript error: fxNumberUpdate\\.s has no function update \\(attempt to call a "
              "number value\\)\n$");
  const std::string failingLines =
      "Script error: fxFailing\\.s:1: boom\n"
      "\\[C\\]\\(-1\\): error\n"
      "fxFailing\\.s\\(1\\): inner\n"
      "fxFailing\\.s\\(2\\): \\?\n";
  EXPECT_EXIT(callFailingUpdate(), ::testing::ExitedWithCode(1), "\n" + failingLines + "$");
  // The lines go to whatever shows them as well, the same lines.
  EXPECT_EXIT(callFailingUpdateShowingIt(), ::testing::ExitedWithCode(1),
              "\n" + failingLines + "shown\\[" + failingLines + "\\]\n$");
  EXPECT_EXIT(callWithoutFloat3(), ::testing::ExitedWithCode(1),
              "\nScript error: attempt to call a nil value\n");
  EXPECT_EXIT(setVectorOnNil(), ::testing::ExitedWithCode(1), "\nScript error: attempt to index");
}

// An effect's globals under a strict mode: reading or writing an undeclared one, or reading a
// field that a table does not have, raises an error.
const char* const kStrict = R"(
eye = setmetatable({}, {__index = function(t, k) error("no field " .. k, 2) end})
setmetatable(_G, {__index = function(t, k) error("undeclared global '" .. k .. "'", 2) end,
                  __newindex = function(t, k) error("undeclared global '" .. k .. "'", 2) end})
)";

Script* strictEffect = nullptr;
void (*strictRead)(Script&) = nullptr;
void drawStrict(float, float, int, int) {
  strictRead(*strictEffect);
}

// The timeline's draw calls an effect that reads the strict script's globals, inside a pcall
// that would swallow an error escaping into the timeline's state.
void drawReadingStrictly(void (*read)(Script&)) {
  Script timeline("fxTimeline.s", nullptr);
  Script effect("fxStrict.s", nullptr);
  strictEffect = &effect;
  strictRead = read;
  setHostFunction(timeline.state, "drawStrict", drawStrict);
  timeline.call("draw", "");
}

// Every read or write of a script's globals is that script's own: its error is logged with its
// message and stack and ends the process, wherever the host made it from.
TEST_F(ScriptHostTest, ErrorsWhileReadingOrWritingGlobalsAreThatScriptsFailedCalls) {
  write("fxTimeline.s", "function draw() swallowed = pcall(drawStrict, 1, 2, 3, 1650553459) end\n");
  write("fxStrict.s", kStrict);
  struct Case {
    void (*read)(Script&);
    const char* message;
  };
  const Case cases[] = {
      {[](Script& s) { scriptGlobalNumber(s, "far"); }, "undeclared global 'far'"},
      {[](Script& s) { scriptGlobalFloat3(s, "up"); }, "undeclared global 'up'"},
      {[](Script& s) { scriptGlobalFloat3(s, "eye"); }, "no field x"},
      {[](Script& s) { s.call("update", "ffii", 1.0, 2.0, 3, 4); }, "undeclared global 'update'"},
      {[](Script& s) { setGlobalVec3(s, "modelDims", glm::vec3(1)); },
       "undeclared global 'modelDims'"},
      {[](Script& s) { setGlobalNumber(s, "modelRadius", 1.0); },
       "undeclared global 'modelRadius'"},
      {[](Script& s) { setHostFunction(s.state, "drawLate", drawStrict); },
       "undeclared global 'drawLate'"},
  };
  kit::setConsoleStream(nullptr);
  for (const Case& c : cases) {
    EXPECT_EXIT(drawReadingStrictly(c.read), ::testing::ExitedWithCode(1),
                std::string("\nScript error: [^\n]*") + c.message + "\n[^\n]*\\([-0-9]+\\): ")
        << c.message;
  }
}

void closeScript(const char* name, bool update = false) {
  Script script(name, nullptr);
  if (update) script.call("update", "");
}

// lua_close runs every finaliser protected and drops its error. The host runs the finalisers
// that a script wrote before its state closes, so their errors are that script's failed call as
// during a call, and the good ones run once each, newest first, as lua_close runs them.
TEST_F(ScriptHostTest, FinaliserErrorsAtCloseAreThatScriptsFailedCall) {
  const std::string finalising =
      "function finalising(f) local p = newproxy(true) getmetatable(p).__gc = f return p end\n";
  struct Case {
    const char* source;
    const char* message;
    bool update = false;
  };
  const Case cases[] = {
      {"function update()\n  finalising(function() error('in a call') end)\n  "
       "collectgarbage()\nend\n",
       "fxClosing\\.s:3: in a call", true},
      {"kept = finalising(function() error('kept') end)\n", "fxClosing\\.s:2: kept"},
      // Dropped, and never collected before the close.
      {"collectgarbage('stop')\nfinalising(function() error('dropped') end)\n",
       "fxClosing\\.s:3: dropped"},
      {"kept = finalising(function() later = finalising(function() error('made late') end) end)\n",
       "fxClosing\\.s:2: made late"},
      {"kept = finalising(5)\n", "attempt to call a number value"},
  };
  kit::setConsoleStream(nullptr);
  for (const Case& c : cases) {
    write("fxClosing.s", finalising + c.source);
    EXPECT_EXIT(closeScript("fxClosing.s", c.update), ::testing::ExitedWithCode(1),
                std::string("\nScript error: ") + c.message + "\n")
        << c.source;
  }
  kit::setConsoleStream(&log);
  write("fxClosing.s", finalising +
                           "collectgarbage('stop')\n"
                           "first = finalising(function() app.print('first') end)\n"
                           "second = finalising(function() app.print('second') end)\n"
                           "finalising(function() app.print('dropped') end)\n");
  {
    Script script("fxClosing.s", nullptr);
    log.str("");
  }
  EXPECT_EQ(log.str(), "dropped\nsecond\nfirst\n");
}

// A host object whose finaliser takes 0.4 s, as freeing a big heap or many host objects may.
int slowFinaliser(lua_State*) {
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  return 0;
}
int newSlowHostObject(lua_State* state) {
  lua_newuserdata(state, 1);
  lua_createtable(state, 0, 1);
  lua_pushcfunction(state, slowFinaliser);
  lua_setfield(state, -2, "__gc");
  lua_setmetatable(state, -2);
  return 1;
}

// A stop has been asked for when the script is closed, as at the shutdown after a signal.
void closeAfterAStop() {
  kit::app::startStopDeadline();
  {
    Script script("fxClosing.s", nullptr);
    lua_pushcfunction(script.state, newSlowHostObject);
    lua_setglobal(script.state, "slowHostObject");
    script.call("update", "");
    kit::app::requestStopDeadline();
  }
  std::cerr << "closed" << std::endl;
  std::exit(0);
}

// The stop deadline cuts what the script's own code does at its close, never the host's work:
// the collection of its heap and the host's finalisers, however long they take.
TEST_F(ScriptHostTest, ClosingAfterAStopCutsOnlyTheScriptsOwnFinalisers) {
  struct Case {
    const char* source;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"function update()\n  kept = {}\n  for i = 1, 3 do kept[i] = slowHostObject() end\n"
       "  for i = 1, 3 do slowHostObject() end\nend\n",
       0, "\nclosed\n$"},
      {"function update() kept = newproxy(true) getmetatable(kept).__gc = function() while true "
       "do end end end\n",
       1, "\nScript fxClosing\\.s did not stop; the process ends at once\n$"},
      {"function update() collectgarbage('stop') local p = newproxy(true) getmetatable(p).__gc = "
       "function() while true do end end end\n",
       1, "\nScript fxClosing\\.s did not stop; the process ends at once\n$"},
  };
  kit::setConsoleStream(nullptr);
  for (const Case& c : cases) {
    write("fxClosing.s", c.source);
    EXPECT_EXIT(closeAfterAStop(), ::testing::ExitedWithCode(c.status), c.output) << c.source;
  }
}

void keepGridsEveryUpdate() {
  Script script("fxHoarder.s", nullptr);
  for (int frame = 0; frame < 100; ++frame) script.call("update", "");
}

// Grids that a script keeps are refused past 1 GiB (64 of 16 MiB), after a full collection that
// frees nothing: the refusal is that script's failed call, giving the grid's size.
TEST_F(ScriptHostTest, GridsKeptPastTheBoundAreAFailedCall) {
  write("fxHoarder.s",
        "kept = {}\nfunction update() kept[#kept + 1] = vox.new(256, 256, 256) end\n");
  kit::setConsoleStream(nullptr);
  EXPECT_EXIT(keepGridsEveryUpdate(), ::testing::ExitedWithCode(1),
              "\nScript error: [^\n]*vox.new: cannot make a 256x256x256 grid of 16 MiB: the "
              "script's live meshes, shaders and grids hold 1024 MiB, and 1024 MiB is the most "
              "they may\n");
}

// A memory error skips the message handler; it still ends the process with its message.
void runOutOfMemory() {
  Script script("fxHog.s", nullptr);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  struct rlimit limit {};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = rlim_t(pages) * sysconf(_SC_PAGESIZE) + (rlim_t(256) << 20);
  setrlimit(RLIMIT_AS, &limit);
  script.call("update", "");
}

TEST_F(ScriptHostTest, MemoryErrorInACallEndsTheProcess) {
  write("fxHog.s", "function update() local t = {} for i = 1, 1e12 do t[i] = i end end\n");
  kit::setConsoleStream(nullptr);
  EXPECT_EXIT(runOutOfMemory(), ::testing::ExitedWithCode(1),
              "\nScript error: fxHog\\.s: not enough memory\n");
}

constexpr std::size_t kSmallHeap = std::size_t(32) << 20;

void updateHeapHog() {
  Script script("fxHog.s", nullptr, kSmallHeap);
  script.call("update", "");
}

// Each script's heap has a bound (1 GiB in the show, smaller here): a script that keeps what it
// makes fails there with its name, whatever it keeps, without an outside limit on the process.
TEST_F(ScriptHostTest, HeapPastItsBoundIsAFailedCallNamingTheScript) {
  const char* const growths[] = {
      "function update() local k = {} local i = 0 while true do i = i + 1 k[i] = {i, i} end end\n",
      "function update() local s = 'x' while true do s = s .. s end end\n",
      "kept = {}\nfunction update() for i = 1, 1e9 do kept[#kept + 1] = tostring(i) end end\n",
      "function update() coroutine.wrap(function() local k = {} while true do k[#k + 1] = {} end "
      "end)() end\n",
  };
  kit::setConsoleStream(nullptr);
  for (const char* growth : growths) {
    write("fxHog.s", growth);
    EXPECT_EXIT(updateHeapHog(), ::testing::ExitedWithCode(1),
                "\nScript error: fxHog\\.s: not enough memory\n")
        << growth;
  }
}

// What the script drops is collected as it goes: garbage made far past the bound in all does not
// fail, and the heap's count comes back down.
TEST_F(ScriptHostTest, GarbageDoesNotAddUpToTheHeapBound) {
  write("fxChurn.s", "function update() for i = 1, 100000 do local t = {i, i, i} end end\n");
  Script script("fxChurn.s", nullptr, kSmallHeap);
  const std::size_t before = boundedStateBytes(script.state);
  for (int frame = 0; frame < 100; ++frame) script.call("update", "");
  lua_gc(script.state, LUA_GCCOLLECT, 0);
  EXPECT_LT(boundedStateBytes(script.state), before + (std::size_t(1) << 20));
  EXPECT_GT(boundedStatePeakBytes(script.state), before);
  EXPECT_LT(boundedStatePeakBytes(script.state), kSmallHeap);
}

TEST_F(ScriptHostTest, PanicHandlerLogsTheErrorAndReturns) {
  write("fxA.s", "");
  Script script("fxA.s", nullptr);
  log.str("");
  lua_pushstring(script.state, "out of memory");
  EXPECT_EQ(scriptPanic(script.state), 0);
  EXPECT_EQ(log.str(), "Script error: out of memory\n");
  // The library's own memory error, from a push of the host's into a full heap, names the script.
  log.str("");
  lua_pushstring(script.state, "not enough memory");
  EXPECT_EQ(scriptPanic(script.state), 0);
  EXPECT_EQ(log.str(), "Script error: fxA.s: not enough memory\n");
}

}  // namespace
