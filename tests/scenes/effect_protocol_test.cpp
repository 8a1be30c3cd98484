// The frame protocol that every effect shares with its script: globals read as the library
// converts them, the camera from far, near, fov, up, at and eye, and the depth of field.
// Relies on scratch asset folders with the shipped "fxCommon.s" and a headless post chain.
#include "scenes/effect_protocol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "post/post_process.h"
#include "scenes/particle_field.h"
#include "script/script.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets its own scratch folder as the only asset directory. The GL context and the post
// chain are made only by the tests that call for them.
class EffectProtocolTest : public testing::Test {
 protected:
  void SetUp() override {
    kit::setConsoleStream(&log);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder.path());
    // The shipped assets folder is not on the search path until a test adds it, so the shared
    // fxCommon.s is copied into the scratch folder.
    std::ifstream common(QUON_SOURCE_DIR "/assets/fxCommon.s");
    std::stringstream text;
    text << common.rdbuf();
    testsupport::writeFile(folder / "fxCommon.s", text.str());
  }
  void TearDown() override {
    // postProcess is the global that createPostProcess fills. Deleting and nulling it keeps the
    // "without a chain" tests from picking up a chain left by an earlier test.
    delete postProcess;
    postProcess = nullptr;
    kit::resetAssetDirectories();
    kit::setConsoleStream(nullptr);
  }
  // A script asset of its own name holding `source`, loaded as an effect's script.
  Script& script(const std::string& name, const std::string& source) {
    testsupport::writeFile(folder / name, source);
    // The scripts are held by unique_ptr, so the references handed out stay valid while scripts_
    // grows. They are loaded without a parameter set.
    scripts_.emplace_back(new Script(name, nullptr));
    return *scripts_.back();
  }
  void makeChain() {
    ASSERT_TRUE(testsupport::makeGlContext(320, 180));
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    // The chain is made at the context's 320 by 180, so its target is 16:9 as well.
    createPostProcess(320, 180);
    ASSERT_NE(postProcess, nullptr);
  }

  std::ostringstream log;
  testsupport::TempDir folder{"effect-protocol"};
  std::vector<std::unique_ptr<Script>> scripts_;
};

// Globals that the script never defines are counted as they are read.
constexpr const char* kCountReads = R"(
reads = {}
setmetatable(_G, {__index = function(t, k) reads[k] = (reads[k] or 0) + 1 end})
function update(a, b, c, d) end
)";

// A global never read has no entry, and lua_tonumber turns that nil into 0. Popping the field and
// the table leaves the stack as it was found.
int reads(Script& s, const char* name) {
  lua_getglobal(s.state, "reads");
  lua_getfield(s.state, -1, name);
  const int count = static_cast<int>(lua_tonumber(s.state, -1));
  lua_pop(s.state, 2);
  return count;
}

TEST_F(EffectProtocolTest, GlobalsReadAsTheLibraryConvertsThem) {
  Script& s = script("globals.s", R"(
    number, text, word, yes, no, negative = 2.5, "1.25", "soft", 1, 0, -3
    notANumber = 0 / 0
    vector, list = float3(1, 2, 3), 7
  )");
  // The rules the cases pin down: numeric strings convert ("1.25" gives 1.25), other strings and
  // missing globals give 0, scriptFlag holds only above zero (-3 fails), and scriptFlagNonZero
  // holds for anything unequal to 0.
  struct Case {
    const char* name;
    float number;
    bool flag, nonZero;
  } cases[] = {
      {"number", 2.5f, true, true},    {"text", 1.25f, true, true},
      {"word", 0.0f, false, false},    {"yes", 1.0f, true, true},
      {"no", 0.0f, false, false},      {"negative", -3.0f, false, true},
      {"missing", 0.0f, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scriptNumber(s, c.name), c.number) << c.name;
    EXPECT_EQ(scriptFlag(s, c.name), c.flag) << c.name;
    EXPECT_EQ(scriptFlagNonZero(s, c.name), c.nonZero) << c.name;
  }
  // NaN is not above zero but compares unequal to 0, so the two flag readers part here.
  EXPECT_FALSE(scriptFlag(s, "notANumber"));
  EXPECT_TRUE(scriptFlagNonZero(s, "notANumber"));
  EXPECT_EQ(scriptFloat3(s, "vector"), glm::vec3(1, 2, 3));
  // A plain number or a missing global gives the zero vector, not an error.
  EXPECT_EQ(scriptFloat3(s, "list"), glm::vec3(0));
  EXPECT_EQ(scriptFloat3(s, "missing"), glm::vec3(0));
  // An empty stack shows that none of the readers leaves values behind.
  EXPECT_EQ(lua_gettop(s.state), 0);
}

TEST_F(EffectProtocolTest, CameraWithoutChainTakesSixteenNinthsAndTheScriptsPlanes) {
  Script& s = script("camera.s", R"(
    far, near, fov = 900, 4, 50
    eye, at, up = float3(0, 0, 100), float3(0, 0, 0), float3(0, 1, 0)
  )");
  kit::CameraPersp camera;
  setEffectCamera(s, camera);
  // Without a chain the aspect is fixed at 16/9, which is 1.7777778.
  EXPECT_FLOAT_EQ(camera.getAspectRatio(), 1.7777778f);
  EXPECT_EQ(camera.getFarClip(), 900.0f);
  EXPECT_EQ(camera.getNearClip(), 4.0f);
  EXPECT_EQ(camera.getFov(), 50.0f);
  EXPECT_EQ(camera.getEyePoint(), glm::vec3(0, 0, 100));
  // An eye at z = 100 looking at the origin looks down -z.
  EXPECT_NEAR(camera.getViewDirection().z, -1.0f, 1e-6);
}

TEST_F(EffectProtocolTest, ScriptWithoutPlanesGivesACameraWithBothPlanesAtZero) {
  Script& s = script("bare.s", "function update() end");
  kit::CameraPersp camera;
  setEffectCamera(s, camera);
  // Missing planes read as 0, and the camera takes them unchanged.
  EXPECT_EQ(camera.getNearClip(), 0.0f);
  EXPECT_EQ(camera.getFarClip(), 0.0f);
}

TEST_F(EffectProtocolTest, DepthOfFieldIsReadButWrittenNowhereWithoutAChain) {
  Script& s = script("reads.s", kCountReads);
  kit::CameraPersp camera;
  setEffectDepthOfField(s, camera);
  // The reads are counted by kCountReads's __index, which sees only globals the script never set.
  EXPECT_EQ(reads(s, "focalRange"), 1);
  EXPECT_EQ(reads(s, "focus"), 1);
}

TEST_F(EffectProtocolTest, ChainTakesPlanesFocusAsNumberAndTheLastEffectDecides) {
  makeChain();
  Script& first = script("first.s", R"(
    far, near, fov, focus, focalRange = 800, 2, 40, "120.5", 30
    eye, at, up = float3(0, 0, 10), float3(0, 0, 0), float3(0, 1, 0)
  )");
  Script& second = script("second.s", R"(
    far, near, fov, focus, focalRange = 300, 1, 40, 55, 12
    eye, at, up = float3(0, 0, 10), float3(0, 0, 0), float3(0, 1, 0)
  )");
  kit::CameraPersp camera;
  setEffectCamera(first, camera);
  EXPECT_FLOAT_EQ(camera.getAspectRatio(), postProcess->targetWidth / postProcess->targetHeight);
  setEffectDepthOfField(first, camera);
  // focus is given as the string "120.5" and still arrives as a number.
  EXPECT_EQ(postProcess->focalDepth, 120.5f);
  EXPECT_EQ(postProcess->focalRange, 30.0f);
  // zRange is (near, far), taken from the first script's 2 and 800.
  EXPECT_EQ(postProcess->zRange, glm::vec2(2, 800));

  // The second effect overwrites all three values, so nothing of the first survives.
  setEffectCamera(second, camera);
  setEffectDepthOfField(second, camera);
  EXPECT_EQ(postProcess->focalDepth, 55.0f);
  EXPECT_EQ(postProcess->focalRange, 12.0f);
  EXPECT_EQ(postProcess->zRange, glm::vec2(1, 300));
}

TEST_F(EffectProtocolTest, UpdateGetsTheCallbacksFourArguments) {
  Script& s = script("update.s", "function update(a, b, c, d) got = {a, b, c, d} end");
  updateEffectScript(s, 1.5f, 0.25f, 3, kSceneBspl);
  lua_getglobal(s.state, "got");
  // The scene code arrives as its plain integer value.
  const double expected[] = {1.5, 0.25, 3, 0x6273706c};
  for (int i = 0; i < 4; ++i) {
    // Lua tables are 1-based, hence i + 1.
    lua_rawgeti(s.state, -1, i + 1);
    EXPECT_EQ(lua_tonumber(s.state, -1), expected[i]) << i;
    lua_pop(s.state, 1);
  }
  lua_pop(s.state, 1);
}

TEST_F(EffectProtocolTest, ParticleFieldTakesTheScriptsValuesOnlyWhenItsAlphaIsAboveZero) {
  ASSERT_TRUE(testsupport::makeGlContext(320, 180));
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  const std::uint8_t white[3] = {255, 255, 255};
  ParticleField field(0, kit::gl::Texture(1, 1, GL_RGB, GL_UNSIGNED_BYTE, white), "");
  kit::CameraPersp camera;

  Script& off = script("off.s", kCountReads);
  drawEffectParticleField(off, field, camera);
  // With pfAlpha unset, the lookup is counted once and nothing else is read.
  EXPECT_EQ(reads(off, "pfAlpha"), 1);
  // Not greater than 0 is off, whatever the number: the other globals stay unread.
  for (const char* alpha : {"pfAlpha = 0", "pfAlpha = -0.5", "pfAlpha = 0/0"}) {
    // Every script writes its own file, so the count of scripts so far gives each a distinct name.
    Script& s =
        script("off" + std::to_string(scripts_.size()) + ".s", std::string(kCountReads) + alpha);
    drawEffectParticleField(s, field, camera);
    for (const char* name : {"pfScale", "pfPos", "pfRadiusMin", "pfRadiusMax", "pfShift"})
      EXPECT_EQ(reads(s, name), 0) << alpha << ": " << name;
  }
  // The off scripts leave the field's alpha at 1.
  EXPECT_EQ(field.alpha, 1.0f);

  Script& on = script("on.s", R"(
    pfAlpha, pfScale, pfPos = 0.5, 40, float3(-20, -20, -20)
    pfRadiusMin, pfRadiusMax, pfShift = 2, 3, float3(0.1, 0.2, 0.3)
  )");
  drawEffectParticleField(on, field, camera);
  EXPECT_EQ(field.alpha, 0.5f);
  // radius pairs pfRadiusMin and pfRadiusMax, 2 and 3.
  EXPECT_EQ(field.radius, glm::vec2(2, 3));
  EXPECT_EQ(field.shift, glm::vec3(0.1f, 0.2f, 0.3f));
  // Drawing the field with the script's values must raise no GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
