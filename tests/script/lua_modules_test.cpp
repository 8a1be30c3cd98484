// The host modules as scripts see them: app, audio, noise, params and vox, and the float3
// convention. Relies on bare Lua states opened like a script's, with a minimal float3 of our own.
#include "script/lua_modules.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "geometry/voxel_grid.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/perlin.h"
#include "kit/rand.h"
#include "resources/music.h"
#include "resources/params.h"
#include "script/lua_float3.h"
#include "script/object_bytes.h"
#include "script/script_libraries.h"
#include "tests/support/lua_state.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::kFloat3;
using testsupport::LuaState;

// Errors are matched by substring, so the checks hold whatever text script.run puts around the
// library's message.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(LuaModulesTest, ModulesReuseExistingTablesAndLeaveTheirTableOnTheStack) {
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  const lua_CFunction openers[] = {openAppModule, openAudioModule, openNoiseModule,
                                   openParamsModule, openVoxModule};
  const char* names[] = {"app", "audio", "noise", "params", "vox"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    // A table with a marker field is made the global before opening. If the opener built a fresh
    // table, the marker would be missing.
    lua_newtable(state);
    lua_pushboolean(state, 1);
    lua_setfield(state, -2, "kept");
    lua_setglobal(state, names[i]);
    // The stack was empty, so a height of 1 means the opener left exactly its table and nothing
    // else.
    ASSERT_EQ(openers[i](state), 1);
    ASSERT_EQ(lua_gettop(state), 1);
    lua_getglobal(state, names[i]);
    // Identity, not equality: the table left on the stack must be the global itself.
    EXPECT_TRUE(lua_rawequal(state, -1, -2));
    lua_getfield(state, -1, "kept");
    EXPECT_TRUE(lua_toboolean(state, -1)) << "the script's own table was replaced";
    lua_settop(state, 0);
  }
  lua_close(state);

  LuaState script;
  // A prepared script state starts with an empty stack, so its module openers popped what they
  // left.
  EXPECT_EQ(lua_gettop(script.state), 0);
  EXPECT_EQ(script.run("assert(type(app.print) == 'function' and type(audio.getTime) == 'function'"
                       " and type(noise.fbm) == 'function' and type(params.set) == 'function'"
                       " and type(vox.new) == 'function')"),
            "");
}

TEST(LuaModulesTest, FccPacksFourBytesFirstCharacterHighest) {
  struct Case {
    std::string text;
    double code;
  };
  // Worked example: "bars" is bytes 98, 97, 114, 115. Then 98·2^24 + 97·2^16 + 114·2^8 + 115 =
  // 1650553459. Any length other than four gives 0. Only the bytes before the first zero count, so
  // "bars\0x" packs as "bars".
  const Case cases[] = {
      {"bars", 1650553459.0},
      {"zbll", 2053270636.0},
      {"bar", 0.0},
      {"barss", 0.0},
      {"", 0.0},
      {std::string("ba\0rs", 5), 0.0},            // two bytes before the zero
      {std::string("bars\0x", 6), 1650553459.0},  // four bytes before the zero
      {"\xff\xfe\x80\x01", 4294868993.0},         // bytes are unsigned
  };
  LuaState script;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    lua_getglobal(script.state, "app");
    lua_getfield(script.state, -1, "fcc");
    // lua_pushlstring passes the length, so embedded zero bytes reach fcc.
    lua_pushlstring(script.state, c.text.data(), c.text.size());
    ASSERT_EQ(lua_pcall(script.state, 1, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(script.state, -1), c.code);
    lua_settop(script.state, 0);
  }
  EXPECT_TRUE(contains(script.run("app.fcc()"), "bad argument #1 to 'fcc'"));
}

TEST(LuaModulesTest, PrintLogsTheTextAndALineEnd) {
  std::ostringstream log;
  kit::setConsoleStream(&log);
  LuaState script;
  // The second call carries a zero byte inside the text, which must be logged as it is.
  EXPECT_EQ(script.run("app.print('one') app.print('a\\0b')"), "");
  EXPECT_TRUE(contains(script.run("app.print()"), "bad argument #1 to 'print'"));
  kit::setConsoleStream(nullptr);
  // "one\n" and "a\0b\n" are 4 bytes each. The refused print adds nothing, so the log holds
  // exactly 8 bytes.
  EXPECT_EQ(log.str(), std::string("one\na\0b\n", 8));
}

namespace {

// The polar method on a generator of its own, as a yardstick for the shared one.
struct PolarReference {
  // Seeded like the shared generator in the test, so both produce the same uniforms.
  kit::Rand rand{310};
  // held and spare keep the second value of an accepted pair for the next call.
  bool held = false;
  float spare = 0.0f;
  // draws counts uniforms consumed; rejections counts pairs that fell outside the unit disc.
  int draws = 0;
  int rejections = 0;

  // Draws x and y uniformly in [-1, 1) until s = x² + y² lies in (0, 1). It returns f·x and keeps
  // f·y, where f = sqrt(-2 ln s / s). For example, x = 0.6 and y = 0 give s = 0.36, f ≈ 2.382 and
  // a result of ≈ 1.429.
  float next() {
    if (held) {
      held = false;
      return spare;
    }
    for (;;) {
      float x = 2.0f * rand.nextFloat() - 1.0f;
      float y = 2.0f * rand.nextFloat() - 1.0f;
      draws += 2;
      float s = x * x + y * y;
      // s = 0 would make log(s) diverge, and s ≥ 1 lies outside the disc; both cases are redrawn.
      if (s > 0.0f && s < 1.0f) {
        float f = std::sqrt(-2.0f * std::log(s) / s);
        spare = f * y;
        held = true;
        return f * x;
      }
      ++rejections;
    }
  }
};

// The next output of a copy, so that comparing two generators moves neither.
std::uint32_t peek(const kit::Rand& rand) {
  // Reading a copy leaves the original generator where it was.
  kit::Rand copy = rand;
  return copy.nextUint();
}

}  // namespace

TEST(LuaModulesTest, GaussianTakesAPairPerAcceptedDrawAndHandsOutTheSpareNext) {
  // Both the shared generator and the shared spare are reset. A spare left by an earlier test
  // would shift every output by one.
  kit::sharedRand().seed(310);
  gaussianSpare = GaussianSpare();
  LuaState first, second;
  PolarReference reference;
  for (int call = 0; call < 40; ++call) {
    SCOPED_TRACE(call);
    int drawsBefore = reference.draws;
    // Calls alternate between scripts in threes: the spare is the process's, not a script's.
    LuaState& script = (call / 3) % 2 ? second : first;
    // Exact equality: the host must do the same float arithmetic, and the double Lua returns must
    // round back to the same float.
    EXPECT_EQ(static_cast<float>(script.number("app.gaussian()")), reference.next());
    // Equal next outputs mean both generators consumed the same number of uniforms, rejected pairs
    // included.
    EXPECT_EQ(peek(kit::sharedRand()), peek(reference.rand));
    // Call 0 draws a fresh pair, so every odd call must hand out the spare without drawing.
    if (call % 2) {
      EXPECT_EQ(reference.draws, drawsBefore) << "the second of a pair draws nothing";
    }
  }
  EXPECT_GT(reference.rejections, 0) << "no rejected pair was exercised";

  // Whatever the yardstick says, the numbers have to be standard normal.
  double sum = 0.0, squares = 0.0;
  // Over 20000 samples, the mean's standard error is about 0.007, so 0.03 is a wide margin. The
  // variance is checked within 0.05.
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    double v = nextGaussian();
    sum += v;
    squares += v * v;
  }
  double mean = sum / count;
  EXPECT_NEAR(mean, 0.0, 0.03);
  EXPECT_NEAR(squares / count - mean * mean, 1.0, 0.05);
}

namespace {

int fetchCount = 0;
// Stands in for the music stream. It fills every bin with the ramp 1, 2, 3 and so on, and returns
// the byte count at 4 bytes per float. Each fetch is counted.
int rampFetch(kit::sound::Stream, void* out, std::uint32_t) {
  ++fetchCount;
  float* bins = static_cast<float*>(out);
  for (int i = 0; i < kFftBinCount; ++i) bins[i] = static_cast<float>(i + 1);
  return kFftBinCount * 4;
}

}  // namespace

TEST(LuaModulesTest, AudioReadsBeatBandsAndTimeAndRefusesBandsOutOfRange) {
  // Invalidating the frame makes the next read fetch through the replaced function. The fallback
  // clock gives getTime a known value.
  musicDataFetch = rampFetch;
  fetchCount = 0;
  invalidateMusicFrame();
  fallbackClock = 12.25f;
  LuaState script;

  EXPECT_EQ(script.number("audio.getBeatTime()"), 0.6854714468393809);
  EXPECT_EQ(script.number("audio.getTime()"), 12.25);
  // Each band the script reads must equal the host's own band array from the same fetch. The
  // ramp's bins are all positive, so every band is above zero.
  for (int band = 0; band < kFftBandCount; ++band) {
    SCOPED_TRACE(band);
    double value = script.number("audio.getFFTBin(" + std::to_string(band) + ")");
    EXPECT_EQ(value, fftBands[band]);
    EXPECT_GT(value, 0.0);
  }
  EXPECT_EQ(fetchCount, 1) << "the spectrum is fetched once per frame";
  // After invalidation, a single further read triggers exactly one new fetch.
  invalidateMusicFrame();
  script.number("audio.getFFTBin(8)");
  EXPECT_EQ(fetchCount, 2);

  // Band 8 is the highest valid index. -1 and 2^40 (beyond any int) must be refused, not wrapped.
  for (const char* call : {"audio.getFFTBin(9)", "audio.getFFTBin(-1)", "audio.getFFTBin(2^40)"}) {
    std::string error = script.run(call);
    EXPECT_TRUE(contains(error, "bad argument #1 to 'getFFTBin'")) << call << ": " << error;
    EXPECT_TRUE(contains(error, "0 to 8")) << call << ": " << error;
  }
  EXPECT_TRUE(contains(script.run("audio.getFFTBin()"), "bad argument #1 to 'getFFTBin'"));
  // The real fetch and the clock are restored so later tests read the actual stream.
  musicDataFetch = kit::sound::getData;
  fallbackClock = 0.0f;
}

TEST(LuaModulesTest, ParamsReachTheScriptsSetAndNothingWithoutOne) {
  testsupport::TempDir folder{"lua_params"};
  // A set with one parameter, speed = 1.5, loaded from the temporary folder.
  testsupport::writeFile(folder / "fxTest.params", std::string(R"({"speed": {"value": 1.5}})"));
  kit::resetAssetDirectories();
  kit::addAssetDirectory(folder.path());
  ParamSet set("fxTest.params");

  enum class Global { Missing, Null, NotLight, TheSet };
  struct Case {
    const char* what;
    Global global;
    double before, after;
  };
  const Case cases[] = {
      {"no _params_ global", Global::Missing, 0, 0},
      {"a null set, as the timeline has", Global::Null, 0, 0},
      {"_params_ overwritten by the script", Global::NotLight, 0, 0},
      {"the script's own set", Global::TheSet, 1.5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The set is reset each case, because the TheSet case changes speed to 4.
    set.set("speed", 1.5f);
    LuaState script;
    // Each case pushes its value and then, unless the global stays missing, stores it as _params_.
    if (c.global == Global::Null) lua_pushlightuserdata(script.state, nullptr);
    if (c.global == Global::NotLight) lua_newuserdata(script.state, sizeof(ParamSet*));
    if (c.global == Global::TheSet) lua_pushlightuserdata(script.state, &set);
    if (c.global != Global::Missing) lua_setglobal(script.state, "_params_");

    // Three results: speed before the set, speed after it, and the unknown name. Setting an
    // unknown name must not add it, and reading it gives 0.
    ASSERT_EQ(script.run("local before = params.get('speed')"
                         " params.set('speed', 4) params.set('absent', 2)"
                         " return before, params.get('speed'), params.get('absent')",
                         3),
              "");
    // The stack holds only the three results, in order, at indices 1 to 3.
    EXPECT_EQ(lua_tonumber(script.state, 1), c.before);
    EXPECT_EQ(lua_tonumber(script.state, 2), c.after);
    EXPECT_EQ(lua_tonumber(script.state, 3), 0.0);
    // Only a light userdata pointing at the set reaches it. The other three cases change nothing
    // and read 0.
    EXPECT_EQ(set.get("speed"), c.global == Global::TheSet ? 4.0f : 1.5f);
    EXPECT_EQ(set.parameters().size(), 1u);

    // Argument errors are raised whether or not a set is reachable.
    EXPECT_TRUE(contains(script.run("params.get()"), "bad argument #1 to 'get'"));
    EXPECT_TRUE(contains(script.run("params.set('speed')"), "bad argument #2 to 'set'"));
  }
  kit::resetAssetDirectories();
}

TEST(LuaModulesTest, ReadFloat3TakesTableFieldsAsNumbersAndAnythingElseAsZero) {
  struct Case {
    const char* value;
    glm::vec3 expected;
  };
  // Anything but a table reads as zero. Missing fields and non-number fields read as 0, while the
  // numeric string '2' converts. The array part {1, 2, 3} is ignored.
  const Case cases[] = {
      {"5", glm::vec3(0.0f)},
      {"nil", glm::vec3(0.0f)},
      {"'1 2 3'", glm::vec3(0.0f)},
      {"{x = 1, y = 2, z = 3}", glm::vec3(1, 2, 3)},
      {"{x = 1}", glm::vec3(1, 0, 0)},
      {"{}", glm::vec3(0.0f)},
      {"{x = '2', y = true, z = 0.1}", glm::vec3(2, 0, 0.1f)},
      {"{1, 2, 3}", glm::vec3(0.0f)},
  };
  LuaState script;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A string is placed above the value, so reading at index 1 uses an absolute index rather than
    // the top.
    ASSERT_EQ(script.run(std::string("return ") + c.value + ", 'above'", 2), "");
    EXPECT_EQ(readFloat3(script.state, 1), c.expected);
    lua_pop(script.state, 1);
    // After the pop the value is on top, so the relative index -1 is tested too. The unchanged
    // height shows the read pops whatever it pushes.
    EXPECT_EQ(readFloat3(script.state, -1), c.expected);
    EXPECT_EQ(lua_gettop(script.state), 1) << "reading left values on the stack";
    lua_settop(script.state, 0);
  }

  pushFloat3(script.state, glm::vec3(1.5f, -2.0f, 0.25f));
  ASSERT_EQ(lua_gettop(script.state), 1);
  EXPECT_EQ(readFloat3(script.state, -1), glm::vec3(1.5f, -2.0f, 0.25f));
}

TEST(LuaModulesTest, FbmOctaveCountSticksForLaterCallsOfBothFunctionsInEveryScript) {
  LuaState first, second;
  // Reference generators built with fixed octave counts, to compare against the shared noise
  // object.
  const kit::Perlin two(2), eight(8);
  const glm::vec3 p(0.3f, 1.7f, 2.1f), q(5.2f, 0.4f, 3.3f);

  // Each fbm call stores its count in the shared noise object, so the count outlives the call and
  // the script.
  EXPECT_EQ(static_cast<float>(first.number("noise.fbm(float3(0.3, 1.7, 2.1), 2)")), two.fBm(p));
  EXPECT_EQ(noisePerlin.getOctaves(), 2);
  EXPECT_EQ(static_cast<float>(second.number("noise.fbm(float3(5.2, 0.4, 3.3), 8)")), eight.fBm(q));
  EXPECT_NE(two.fBm(q), eight.fBm(q)) << "the points do not tell octave counts apart";

  // The count is still 8 from the second script, so dnoise must match the eight-octave reference.
  ASSERT_EQ(first.run("return noise.dnoise(float3(0.3, 1.7, 2.1))", 1), "");
  EXPECT_EQ(readFloat3(first.state, -1), eight.dnoise(p));
  lua_settop(first.state, 0);
  EXPECT_EQ(noisePerlin.getOctaves(), 8) << "dnoise changed the count";
  EXPECT_TRUE(contains(first.run("noise.fbm(float3(5.2, 0.4, 3.3))"), "bad argument #2 to 'fbm'"));
  EXPECT_EQ(noisePerlin.getOctaves(), 8) << "an fbm without a count changed it";

  // Only the count's low eight bits are kept.
  EXPECT_EQ(static_cast<float>(first.number("noise.fbm(float3(0.3, 1.7, 2.1), 8 * 256 + 2)")),
            two.fBm(p));
  EXPECT_EQ(noisePerlin.getOctaves(), 2);
  // The non-table point 7 is read as the origin. The count 4 is applied as usual.
  EXPECT_EQ(static_cast<float>(first.number("noise.fbm(7, 4)")), kit::Perlin(4).fBm(0, 0, 0))
      << "a point that is not a table reads as the origin";
  // The shared count is set back to 4 so later tests start from a known count.
  noisePerlin.setOctaves(4);
}

TEST(LuaModulesTest, ScriptWithoutFloat3FailsWhereAFloat3IsReturned) {
  LuaState script(false);
  // dnoise builds its result through the script's float3, which this state lacks. The call fails
  // there and not in reading.
  EXPECT_TRUE(
      contains(script.run("noise.dnoise({x = 1, y = 2, z = 3})"), "attempt to call a nil value"));
  EXPECT_EQ(script.run("assert(type(noise.fbm({x = 1}, 3)) == 'number')"), "")
      << "reading a vector needs no float3";
}

namespace {

VoxelGrid* voxGlobal(LuaState& script, const char* name) {
  lua_getglobal(script.state, name);
  // The userdata holds a pointer to the grid, checked against the "aw.vox" metatable. Popping
  // leaves the stack as it was.
  VoxelGrid* grid = *static_cast<VoxelGrid**>(luaL_checkudata(script.state, -1, "aw.vox"));
  lua_pop(script.state, 1);
  return grid;
}

std::uint8_t cell(const VoxelGrid& grid, int x, int y, int z) {
  // x varies fastest, then y, then z. For example, in a 20×21 grid, (1, 2, 3) is at (3·21 + 2)·20
  // + 1 = 1301.
  return grid.cells[(std::size_t(z) * grid.ny + y) * grid.nx + x];
}

bool allZero(const VoxelGrid& grid) {
  for (std::uint8_t c : grid.cells) {
    if (c) return false;
  }
  return true;
}

}  // namespace

TEST(LuaModulesTest, VoxMethodsCheckTheirArgumentsAndReachTheGrid) {
  LuaState script;
  ASSERT_EQ(script.run("v = vox.new(20, 21, 22)"), "");
  VoxelGrid* grid = voxGlobal(script, "v");
  EXPECT_EQ(grid->nx, 20);
  EXPECT_EQ(grid->ny, 21);
  EXPECT_EQ(grid->nz, 22);

  // With a colon the library counts arguments after the object: "#5" is the sixth position.
  struct Failure {
    const char* call;
    const char* error;
  };
  // Among dot calls, setMeshMode checks its mode string (#2) before its object. An empty table
  // passes as self until the string is valid. The huge vox.new is refused by its size, not by a
  // type.
  const Failure failures[] = {
      {"v:addBall(10, 10, 10, 3)", "bad argument #5 to 'addBall' (number expected, got no value)"},
      {"v:addBall(10, 10, 10, 3, 'six')", "bad argument #5 to 'addBall'"},
      {"v:addBall(10, 10, 'z', 3, 0)", "bad argument #3 to 'addBall'"},
      {"v:blur()", "bad argument #1 to 'blur'"},
      {"v:setFallOff()", "bad argument #1 to 'setFallOff'"},
      {"v.setMeshMode({})", "bad argument #2 to 'setMeshMode' (string expected"},
      {"v.setMeshMode({}, 'boxes')",
       "bad argument #1 to 'setMeshMode' (aw.vox expected, got table)"},
      {"v.clear(5)", "bad argument #1 to 'clear' (aw.vox expected, got number)"},
      {"vox.new(4, 4)", "bad argument #3 to 'new'"},
      {"vox.new(100000, 100000, 100000)", "vox.new: cannot make a 100000x100000x100000 grid"},
  };
  for (const Failure& f : failures) {
    EXPECT_TRUE(contains(script.run(f.call), f.error)) << f.call << ": " << script.run(f.call);
  }
  // Every refused call must return before touching the cells.
  EXPECT_TRUE(allZero(*grid)) << "a refused call changed the grid";

  ASSERT_EQ(script.run("v:setFallOff(0.25) v:addBall(10, 10, 10, 3, 0)"), "");
  EXPECT_EQ(grid->falloff, 0.25f);
  EXPECT_GE(cell(*grid, 10, 10, 10), 128);
  EXPECT_EQ(cell(*grid, 1, 1, 1), 0);
  // Radii of 6 along x and 1.5 along y and z: a cell 5 away along x falls inside, one 5 away along
  // y falls outside.
  ASSERT_EQ(script.run("v:clear() v:addBall(10, 10, 10, float3(6, 1.5, 1.5), 0)"), "");
  EXPECT_GT(cell(*grid, 15, 10, 10), 0) << "the float3 radii were not used";
  EXPECT_EQ(cell(*grid, 10, 15, 10), 0);
  ASSERT_EQ(script.run("v:clear() v:addBall(10, 10, 10, '3', 0)"), "");
  EXPECT_GE(cell(*grid, 10, 10, 10), 128) << "a numeric text radius was not taken as a number";

  std::vector<std::uint8_t> before = grid->cells;
  // A negative blur radius leaves every cell unchanged.
  ASSERT_EQ(script.run("v:blur(-3)"), "");
  EXPECT_EQ(grid->cells, before) << "a negative radius blurred";
  ASSERT_EQ(script.run("v:blur(2)"), "");
  EXPECT_GT(cell(*grid, 10, 12, 10), 0);
  ASSERT_EQ(script.run("v:clear()"), "");
  EXPECT_TRUE(allZero(*grid));

  struct Mode {
    std::string text;
    int mode;
  };
  // Only the exact six-byte "boxes" gives mode 0. A different case, an empty string, other words
  // and a trailing zero byte all give 1, so the comparison uses the length.
  const Mode modes[] = {
      {"boxes", 0}, {"Boxes", 1}, {"smooth", 1}, {"", 1}, {std::string("boxes\0", 6), 1}};
  for (const Mode& m : modes) {
    // Each case starts in the opposite mode, so a call that did nothing would fail the check.
    grid->setMeshMode(1 - m.mode);
    lua_getglobal(script.state, "v");
    lua_getfield(script.state, -1, "setMeshMode");
    lua_insert(script.state, -2);
    // Pushed with its length so the embedded zero reaches the method.
    lua_pushlstring(script.state, m.text.data(), m.text.size());
    ASSERT_EQ(lua_pcall(script.state, 2, 0, 0), 0);
    EXPECT_EQ(grid->meshMode, m.mode) << m.text;
  }
}

namespace {

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer keeps its own heap, which glibc's counters do not see. (gcc ships no header
// for its allocator interface.)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the C++ heap holds, mapped blocks included; Lua's own allocator is not counted.
std::size_t heapInUse() {
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#else
  // uordblks counts arena blocks in use; hblkhd counts separately mapped blocks. Large grids can
  // be mapped, so both are needed.
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace

TEST(LuaModulesTest, DroppedVoxObjectsGiveTheirGridsBack) {
  // One byte a cell: 2097152 bytes.
  const std::size_t gridBytes = 128 * 128 * 128;
  LuaState script;
  std::size_t start = heapInUse();
  ASSERT_EQ(script.run("local v = vox.new(128, 128, 128) v:addBall(64, 64, 64, 20, 0)"), "");
  EXPECT_GE(heapInUse(), start + gridBytes);
  lua_gc(script.state, LUA_GCCOLLECT, 0);
  // Falling below a quarter of a grid above the start shows the grid was freed. The slack is left
  // for unrelated allocations.
  EXPECT_LT(heapInUse(), start + gridBytes / 4) << "the collector left the grid allocated";

  // A finaliser run by hand leaves an object that refuses work and is not destroyed twice.
  EXPECT_TRUE(contains(script.run("local v = vox.new(8, 8, 8) getmetatable(v).__gc(v) v:clear()"),
                       "vox object already finalised"));
  // The hand-finalised object is collected here; a second destruction of its grid must not happen.
  lua_gc(script.state, LUA_GCCOLLECT, 0);

  // Closing the state finalises what the script still holds.
  {
    LuaState holder;
    start = heapInUse();
    ASSERT_EQ(holder.run("kept = vox.new(128, 128, 128)"), "");
    EXPECT_GE(heapInUse(), start + gridBytes);
  }
  // Leaving the block closes the state, which must free the grid the script still held.
  EXPECT_LT(heapInUse(), start + gridBytes / 4);
}

// The collector counts a vox object as its few bytes: without the step by its cells, a grid made
// in every update would pile up (16 MiB a frame here) long before a cycle finalised them.
TEST(LuaModulesTest, GridsDroppedEveryUpdateStayBoundedAndKeptOnesAreCounted) {
  // One byte a cell: 16777216 bytes, 16 MiB a frame.
  const std::size_t gridBytes = 256 * 256 * 256;
  LuaState script;
  ASSERT_EQ(script.run("function update() local scratch = vox.new(256, 256, 256) end"), "");
  for (int frame = 0; frame < 100; ++frame) {
    ASSERT_EQ(script.run("update()"), "");
    // Four grids allow for some that are dropped but not yet finalised.
    ASSERT_LE(liveObjectBytes(script.state), 4 * gridBytes) << "after frame " << frame;
  }
  lua_gc(script.state, LUA_GCCOLLECT, 0);
  EXPECT_EQ(liveObjectBytes(script.state), 0u);

  ASSERT_EQ(script.run("kept = {vox.new(64, 48, 64), vox.new(10, 10, 10)}"), "");
  // 64·48·64 = 196608 bytes plus 10·10·10 = 1000 bytes, so 197608 in all.
  EXPECT_EQ(liveObjectBytes(script.state), 64u * 48 * 64 + 1000);
  // Running the finaliser by hand stops counting that grid. The later collection must not subtract
  // it again.
  ASSERT_EQ(script.run("getmetatable(kept[2]).__gc(kept[2]) kept = nil"), "");
  lua_gc(script.state, LUA_GCCOLLECT, 0);
  EXPECT_EQ(liveObjectBytes(script.state), 0u) << "a grid finalised by hand was counted twice";
}

// newproxy also records its proxies for their finalisers at close (script/proxy_finalisers.h);
// what scripts see of it stays the library's.
TEST(LuaModulesTest, NewproxyKeepsTheLibrarysBehaviour) {
  LuaState script;
  // With no argument or false, newproxy gives no metatable. true gives a fresh one, and another
  // proxy shares that proxy's metatable.
  EXPECT_EQ(script.run("assert(getmetatable(newproxy()) == nil)"
                       " assert(getmetatable(newproxy(false)) == nil)"
                       " local p = newproxy(true) assert(type(getmetatable(p)) == 'table')"
                       " assert(getmetatable(newproxy(p)) == getmetatable(p))"),
            "");
  // Any other argument is refused with the library's wording.
  EXPECT_TRUE(contains(script.run("newproxy(5)"),
                       "bad argument #1 to 'newproxy' (boolean or proxy expected)"))
      << script.run("newproxy(5)");
}
