// fxRoom1: which meshes each step of a frame draws and with which program, the seating's own
// occlusion, the GL state a frame leaves, the logo's per-triangle corner data and the mirror.
// Relies on the shipped and generated assets, with test scripts in a scratch folder before them.
#include "scenes/fx_room1.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "scenes/effect_protocol.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

struct Draw {
  int slot;
  GLuint program;
  float occlusion;
};
std::vector<Draw> draws;

// Installed as room1DrawObserver, so it runs once per mesh draw. It reads the program from GL
// rather than from room1, so the test sees what was actually bound at each draw.
void recordDraw(int slot) {
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  float occlusion = -1.0f;
  // The location is -1 when the bound program has no active Occlusion uniform, and the -1.0f
  // sentinel then stays in the record.
  const GLint location = glGetUniformLocation(GLuint(program), "Occlusion");
  if (location >= 0) glGetUniformfv(GLuint(program), location, &occlusion);
  draws.push_back({slot, GLuint(program), occlusion});
}

// The camera globals are prepended to every test script by setUpWithScript, so each script only
// has to supply update.
constexpr const char* kCamera = R"(
far, near, fov = 10000, 10, 50
up, at, eye = float3(0, 1, 0), float3(0, 100, 0), float3(1400, 300, 1400)
)";

class Room1Test : public testing::Test {
 protected:
  void SetUp() override {
    kit::setConsoleStream(&log);
    ASSERT_TRUE(testsupport::makeGlContext(192, 108));
    kit::resetAssetDirectories();
    // The scratch folder is searched before the shipped assets, so the fxRoom1.s written there is
    // the one setupRoom1 finds.
    kit::addAssetDirectory(folder.path());
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    draws.clear();
  }
  void TearDown() override {
    // The observer is cleared first, so nothing reaches recordDraw once the test body is done.
    room1DrawObserver = nullptr;
    shutdownRoom1();
    releaseCubeMaps();
    kit::resetAssetDirectories();
    kit::setConsoleStream(nullptr);
  }
  void setUpWithScript(const std::string& body) {
    // The script must be on disk before setupRoom1, which reads it.
    testsupport::writeFile(folder / "fxRoom1.s", std::string(kCamera) + body);
    setupRoom1();
    ASSERT_NE(room1, nullptr);
  }

  std::ostringstream log;
  testsupport::TempDir folder{"room1"};
};

TEST_F(Room1Test, WithoutFlagsAFrameDrawsMirrorFloorRoomAndLightsAndLeavesOnlyTheOcclusionBound) {
  const char* scripts[] = {
      "function update(a, b, c, d) end",
      "function update(a, b, c, d) drawBaller, drawInflateMesh, drawZipperBall, drawLogo, pfAlpha"
      " = 0, 0, 0, 0, 0 end"};
  // One script leaves the draw flags unset and the other zeroes them explicitly, and both must
  // give the same draw list.
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    setUpWithScript(script);
    const GLuint roomProgram = room1->roomShader.getHandle();
    const GLuint floorProgram = room1->floorShader.getHandle();
    const GLuint lightsProgram = room1->lightsShader.getHandle();
    room1DrawObserver = recordDraw;
    glEnable(GL_DEPTH_TEST);
    drawRoom1(1.0f, 0.5f, 0, kSceneBars);

    struct Expected {
      int slot;
      GLuint program;
    };
    // The room slots 0, 4, 6 and 7 are drawn once before the floor (slot 2) and once after it. The
    // seating (slot 1) follows with the room program, then slots 3, 5 and 4 with the lights
    // program.
    const Expected expected[] = {{0, roomProgram},  {4, roomProgram},   {6, roomProgram},
                                 {7, roomProgram},  {2, floorProgram},  {0, roomProgram},
                                 {4, roomProgram},  {6, roomProgram},   {7, roomProgram},
                                 {1, roomProgram},  {3, lightsProgram}, {5, lightsProgram},
                                 {4, lightsProgram}};
    ASSERT_EQ(draws.size(), std::size(expected));
    for (std::size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i].slot, expected[i].slot) << i;
      EXPECT_EQ(draws[i].program, expected[i].program) << i;
      // Only room-program draws are checked, because the other programs may lack Occlusion and
      // would read -1.
      if (expected[i].program == roomProgram) {
        // The shipped set's "occlusion" everywhere but on the seating.
        EXPECT_FLOAT_EQ(draws[i].occlusion, draws[i].slot == 1 ? 2.0f : 1.0f) << i;
      }
    }

    // After the frame, unit 1 still holds the AO texture, while unit 0's 2D and cube bindings are
    // back to 0.
    GLint texture = -1;
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(GLuint(texture), room1->aoTexture.getId());
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &texture);
    EXPECT_EQ(texture, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The room is shut down inside the loop, so the next script starts from a null room1. TearDown
    // calls shutdownRoom1 once more afterwards.
    room1DrawObserver = nullptr;
    draws.clear();
    shutdownRoom1();
    EXPECT_EQ(room1, nullptr);
  }
}

TEST_F(Room1Test, LogoMeshHasOneVertexPerSourceIndex) {
  setUpWithScript("function update(a, b, c, d) end");
  kit::TriMesh source;
  loadMesh("quonGreebleHi", source);
  // The source must be whole triangles for the vertex and index counts to match it exactly.
  ASSERT_EQ(source.indices.size() % 3, 0u);
  EXPECT_EQ(room1->meshes[kRoom1LogoSlot].getNumVertices(), source.indices.size());
  EXPECT_EQ(room1->meshes[kRoom1LogoSlot].getNumIndices(), source.indices.size());
  // The third texture-coordinate set holds the two-component per-triangle pairs.
  EXPECT_EQ(room1->meshes[kRoom1LogoSlot].getLayout().texCoordDims[2], 2);
}

TEST_F(Room1Test, DrawnFlagsAddTheLogoWithItsOwnProgramAndKeepTheStateClean) {
  setUpWithScript(R"(
    function update(a, b, c, d)
      drawLogo, logoScale, logoPos, logoReflectance = 1, 10, float3(0, 400, 0), 0.9
      drawBaller = 1
    end)");
  room1DrawObserver = recordDraw;
  glEnable(GL_DEPTH_TEST);
  drawRoom1(20.0f, 0.8f, 0, kSceneBars);
  ASSERT_FALSE(draws.empty());
  // With drawLogo set, the logo is the frame's last draw and uses its own program.
  EXPECT_EQ(draws.back().slot, kRoom1LogoSlot);
  EXPECT_EQ(draws.back().program, room1->logoShader.getHandle());
  EXPECT_GT(room1->baller.ballMesh.numVertices(), 0u);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(LogoCornersTest, EachTriangleSharesCentroidNormalAndPairAndTakesTwoDraws) {
  kit::TriMesh mesh;
  mesh.positions = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
  mesh.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.6f, 0.8f, 0}};
  // For example, (0,1,2) and (0,3,1) form the two triangles, and the trailing 2, 3 cannot form a
  // third, so only 6 corners come out.
  mesh.indices = {0, 1, 2, 0, 3, 1, 2, 3};  // two triangles and two stray indices
  // The replay generator starts at the same seed, to reproduce the two floats drawn per triangle
  // in order.
  kit::Rand rand(77), replay(77);
  const LogoCorners corners = unrollLogoMesh(mesh, rand);
  ASSERT_EQ(corners.positions.size(), 6u);
  ASSERT_EQ(corners.indices.size(), 6u);
  for (std::size_t t = 0; t < 2; ++t) {
    const float first = replay.nextFloat();
    const float second = replay.nextFloat();
    for (std::size_t k = 3 * t; k < 3 * t + 3; ++k) {
      EXPECT_EQ(corners.indices[k], k);
      EXPECT_EQ(corners.positions[k], mesh.positions[mesh.indices[k]]);
      EXPECT_EQ(corners.normals[k], mesh.normals[mesh.indices[k]]);
      EXPECT_EQ(corners.centroids[k], corners.centroids[3 * t]);
      EXPECT_EQ(corners.faceNormals[k], corners.faceNormals[3 * t]);
      // Each pair is stored swapped, as (second draw, first draw).
      EXPECT_EQ(corners.pairs[k], glm::vec2(second, first));
    }
  }
  // The corners (0,0,0), (3,0,0) and (0,3,0) average to (1,1,0). Their edges cross to (0,0,9),
  // which normalizes to +z.
  EXPECT_EQ(corners.centroids[0], glm::vec3(1, 1, 0));
  EXPECT_EQ(corners.faceNormals[0], glm::vec3(0, 0, 1));
  // The same point of the sequence gives the same pairs.
  kit::Rand again(77);
  EXPECT_EQ(unrollLogoMesh(mesh, again).pairs, corners.pairs);
}

TEST(Room1MatrixTest, RoomAndMirrorSitHalfSizeAboutTheFloorPlane) {
  const glm::vec3 offset(0.0f, -510.0f, 0.0f);
  const glm::mat4 room = room1Matrix(offset, false);
  const glm::mat4 mirror = room1Matrix(offset, true);
  for (float h : {0.0f, 90.0f, 1100.0f, -40.0f}) {
    const glm::vec4 p(100.0f, h, 30.0f, 1.0f);
    // The -510 offset comes out as -255, so the offset is halved along with the height. For
    // example, h = 90 gives -255 + 45 = -210 for the room and -300 for the mirror.
    EXPECT_NEAR((room * p).y, -255.0f + 0.5f * h, 1e-3f) << h;
    EXPECT_NEAR((mirror * p).y, -255.0f - 0.5f * h, 1e-3f) << h;
    // The half turn and halving map x = 100 to -50. In the mirror, z = 30 likewise becomes -15.
    EXPECT_NEAR((room * p).x, -50.0f, 1e-3f);  // half a turn about y
    EXPECT_NEAR((mirror * p).z, -15.0f, 1e-3f);
  }
}

}  // namespace
