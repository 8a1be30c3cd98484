// The metaball baller: the step handed to its scripts, the orbits, the swarm grid that is never
// cleared, unknown codes keeping the last mesh, and each variant drawing its metaballs.
// Relies on the shipped assets (fxRoom1's set and script, the baller's scripts and shaders).
#include "scenes/baller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <regex>
#include <sstream>
#include <vector>

#include "geometry/voxel_grid.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "resources/cube_map.h"
#include "resources/params.h"
#include "scenes/effect_protocol.h"
#include "scenes/fx_room1.h"
#include "script/script.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

class BallerTest : public testing::Test {
 protected:
  void SetUp() override {
    kit::setConsoleStream(&log);
    ASSERT_TRUE(testsupport::makeGlContext(160, 90));
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder.path());
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  }
  void TearDown() override {
    baller.reset();
    delete room1Script;
    room1Script = nullptr;
    delete room1Params;
    room1Params = nullptr;
    releaseCubeMaps();
    kit::resetAssetDirectories();
    kit::setConsoleStream(nullptr);
  }
  void makeBaller() {
    room1Params = new ParamSet("fxRoom1.params");
    room1Script = new Script("fxRoom1.s", room1Params);
    baller = std::make_unique<Baller>();
  }

  std::ostringstream log;
  testsupport::TempDir folder{"baller"};
  std::unique_ptr<Baller> baller;
};

double scriptGlobal(Script& script, const char* name) {
  return scriptNumber(script, name);
}

TEST_F(BallerTest, StepIsFourFrameIntervalsClampedToAThirtiethOfASecond) {
  // An arise script of our own records the step it is handed.
  testsupport::writeFile(folder / "fxBallerArise.s", R"(
    local grid = vox.new(8, 8, 8)
    function update(time, param, step) seen = step; seenParam = param; return grid end
  )");
  makeBaller();
  struct Case {
    float time;
    int code;
    float step;
  };
  const Case cases[] = {
      {0.01f, kSceneBars, 0.04f},       // the first update counts from 0
      {5.0f, kSceneBars, 0.13333334f},  // a jump forward is clamped
      {1.0f, kSceneZbll, 0.0f},         // a jump backwards gives no step
      {1.02f, kSceneZbll, 0.08f},
  };
  for (const Case& c : cases) {
    baller->updateBaller(c.time, 0.25f, c.code);
    EXPECT_NEAR(scriptGlobal(*baller->ariseScript, "seen"), c.step, 1e-6) << c.time;
    EXPECT_FLOAT_EQ(baller->lastTime, c.time);
  }
  EXPECT_FLOAT_EQ(float(scriptGlobal(*baller->ariseScript, "seenParam")), 1.25f);  // 'zbll' adds 1
  EXPECT_EQ(baller->gridDims, glm::vec3(8.0f));
}

TEST_F(BallerTest, OrbitsDependOnlyOnBallAndTimeAndStayInTheUnitBall) {
  makeBaller();
  const glm::vec3 first = baller->ballOrbitPosition(3, 1.5f);
  for (int i = 0; i < 8; ++i) {
    for (float t : {0.0f, 0.7f, 12.25f}) {
      EXPECT_LE(glm::length(baller->ballOrbitPosition(i, t)), 1.0f + 1e-6f);
    }
  }
  EXPECT_EQ(baller->ballOrbitPosition(3, 1.5f), first);
  Baller other;
  EXPECT_EQ(other.ballOrbitPosition(3, 1.5f), first);
  EXPECT_NE(baller->ballOrbitPosition(4, 1.5f), first);
}

TEST_F(BallerTest, SwarmBallsHaveRadius6Point4AndThePuddleFillsOnlyTheBottomCells) {
  makeBaller();
  VoxelGrid* grid = createVoxelGrid(64, 48, 64);
  const float t = 2.5f;
  baller->addSwarm(*grid, t);
  std::vector<glm::vec3> centres;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 p = baller->ballOrbitPosition(i, t);
    centres.push_back(
        glm::vec3(p.x * 25.6f + 32.0f, (p.y * 25.6f + 24.0f) * 0.5f, p.z * 25.6f + 32.0f));
    EXPECT_LE(std::fabs(centres.back().x - 32.0f), 25.6f);
    EXPECT_LE(std::fabs(centres.back().y - 12.0f), 12.8f + 1e-4f);
  }
  for (int z = 0; z < 64; ++z) {
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (grid->cells[(z * 48 + y) * 64 + x] == 0) continue;
        bool nearBall = false;
        for (const glm::vec3& c : centres) {
          nearBall = nearBall || glm::length(glm::vec3(x, y, z) - c) < 6.4f;
        }
        EXPECT_TRUE(nearBall || y <= 4) << x << " " << y << " " << z;
      }
    }
  }
  EXPECT_EQ(grid->cells[(32 * 48 + 4) * 64 + 32], 255);  // inside the puddle
  destroyVoxelGrid(grid);
}

TEST_F(BallerTest, SwarmGridIsNeverCleared) {
  makeBaller();
  baller->updateBaller(1.0f, 0.0f, kSceneBswr);
  baller->updateBaller(1.5f, 0.0f, kSceneBswr);
  EXPECT_FALSE(baller->smoothMode);
  EXPECT_GT(baller->ballMesh.numVertices(), 0u);

  // The same two frames replayed on a grid of our own: blur(swarm(t1)) + swarm(t2), blurred.
  VoxelGrid* expected = createVoxelGrid(64, 48, 64);
  baller->addSwarm(*expected, 1.0f);
  expected->blur(5);
  baller->addSwarm(*expected, 1.5f);
  expected->blur(5);
  EXPECT_EQ(baller->ownGrid->cells, expected->cells);
  destroyVoxelGrid(expected);
}

TEST_F(BallerTest, UnknownCodeKeepsThePreviousMeshAndMode) {
  makeBaller();
  baller->updateBaller(1.0f, 0.0f, kSceneBswr);
  const std::size_t vertices = baller->ballMesh.numVertices();
  baller->gridDims = glm::vec3(1.0f);
  baller->updateBaller(1.1f, 0.0f, 0x41424344);
  EXPECT_EQ(baller->ballMesh.numVertices(), vertices);
  EXPECT_FALSE(baller->smoothMode);
  EXPECT_EQ(baller->gridDims, glm::vec3(64.0f, 48.0f, 64.0f));
}

// An update that returns anything but a vox object (a mesh or camera object among them) builds
// nothing: the last mesh and mode stay, as for an update that returns no grid.
TEST_F(BallerTest, ScriptReturningNoGridKeepsTheLastMesh) {
  testsupport::writeFile(folder / "fxBallerArise.s", R"(
    local results = {mesh:new("Room1Lights"), camera.new(), newproxy(true), 3}
    function update(time, param, step) picked = (picked or 0) + 1 return results[picked] end
  )");
  makeBaller();
  baller->updateBaller(1.0f, 0.0f, kSceneBswr);
  const std::size_t vertices = baller->ballMesh.numVertices();
  ASSERT_GT(vertices, 0u);
  for (int i = 1; i <= 4; ++i) {
    baller->updateBaller(1.0f + 0.1f * i, 0.0f, kSceneBars);
    EXPECT_EQ(scriptGlobal(*baller->ariseScript, "picked"), i);
    EXPECT_EQ(baller->ballMesh.numVertices(), vertices) << i;
    EXPECT_FALSE(baller->smoothMode) << i;
  }
}

// The crown's drop count is a parameter: a huge one makes the splash script's loop no longer
// than 256 drops (each drop draws two or three sines, the ripple 24), where it would run on.
TEST_F(BallerTest, SplashDropsAreBoundedWhateverTheParameterSays) {
  const kit::Buffer common = testsupport::readFile(QUON_SOURCE_DIR "/assets/fxCommon.s");
  testsupport::writeFile(folder / "fxCommon.s",
                         std::string(common.begin(), common.end()) +
                             "\nlocal sin = math.sin\n"
                             "math.sin = function(x) sines = (sines or 0) + 1 return sin(x) end\n");
  const kit::Buffer params = testsupport::readFile(QUON_SOURCE_DIR "/assets/fxRoom1.params");
  const std::string text = std::regex_replace(std::string(params.begin(), params.end()),
                                              std::regex(R"("splashDrops": \{"value": [^,}]+)"),
                                              R"("splashDrops": {"value": 1e5)");
  testsupport::writeFile(folder / "fxRoom1.params", text);
  makeBaller();
  ASSERT_EQ(room1Params->get("splashDrops"), 1e5f);
  baller->updateBaller(1.2f, 0.3f, kSceneBspl);  // the crown, half a second after the drop lands
  const double sines = scriptGlobal(*baller->splashScript, "sines");
  EXPECT_GE(sines, 2 * 256 + 24);
  EXPECT_LE(sines, 3 * 256 + 24);
}

// Share of the frame whose colour differs from the clear colour.
float coverage() {
  int lit = 0, total = 0;
  for (int y = 0; y < 90; y += 2) {
    for (int x = 0; x < 160; x += 2) {
      unsigned char rgba[4];
      testsupport::readPixel(x, y, rgba);
      lit += (rgba[0] + rgba[1] + rgba[2]) > 12;
      ++total;
    }
  }
  return float(lit) / float(total);
}

TEST_F(BallerTest, EachVariantDrawsItsMetaballs) {
  makeBaller();
  kit::CameraPersp camera;
  camera.setPerspective(50.0f, 16.0f / 9.0f, 10.0f, 10000.0f);
  camera.lookAt(glm::vec3(0.0f, 400.0f, 1500.0f), glm::vec3(0.0f, 150.0f, 0.0f),
                glm::vec3(0.0f, 1.0f, 0.0f));
  struct Case {
    int code;
    float time, param;
    bool smooth;
  };
  const Case cases[] = {{kSceneBars, 20.0f, 0.9f, true},
                        {kSceneZbll, 10.0f, 0.5f, true},
                        {kSceneBspl, 1.2f, 0.3f, true},
                        {kSceneBswr, 3.0f, 0.5f, false}};
  glEnable(GL_DEPTH_TEST);
  for (const Case& c : cases) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    baller->updateBaller(c.time, c.param, c.code);
    EXPECT_EQ(baller->smoothMode, c.smooth);
    baller->renderBaller(camera);
    EXPECT_GT(coverage(), 0.02f) << std::hex << c.code;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(BallerTest, NothingIsDrawnBeforeAMeshIsBuilt) {
  makeBaller();
  kit::CameraPersp camera;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  baller->renderBaller(camera);
  EXPECT_EQ(coverage(), 0.0f);
}

}  // namespace
