// The environment cube map: faces on their GL targets the right way up, the cache's lifetime, RGB
// and RGBA faces. Relies on runtime/cube_map, faces written to a temporary folder, headless GL.
#include "resources/cube_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "kit/asset_folders.h"
#include "kit/gl_glsl_prog.h"
#include "tests/support/gl_context.h"

namespace fs = std::filesystem;

namespace {

const char* const kFaceNames[6] = {"Right", "Top", "Back", "Left", "Bottom", "Front"};
// +X, +Y, +Z, -X, -Y, -Z: the targets the faces above belong on.
const glm::vec3 kAxes[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
// Where each face's top-left quadrant lies, by GL's cube-map face orientation.
const glm::vec3 kTopLeft[6] = {{1, 0.5f, 0.5f},   {-0.5f, 1, -0.5f}, {-0.5f, 0.5f, 1},
                               {-1, 0.5f, -0.5f}, {-0.5f, -1, 0.5f}, {0.5f, 0.5f, -1}};
const std::uint8_t kColors[6][3] = {{200, 0, 0},   {0, 200, 0},   {0, 0, 200},
                                    {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};

// 6 x 6 faces (RGB rows of 18 bytes, not a multiple of four) of one colour, the top-left
// quadrant white.
kit::Surface8u face(int f, bool alpha) {
  kit::Surface8u s(6, 6, alpha);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      std::uint8_t* p = s.pixel(x, y);
      const bool corner = x < 3 && y < 3;
      for (int k = 0; k < 3; ++k) p[k] = corner ? 255 : kColors[f][k];
      if (alpha) p[3] = 100;
    }
  return s;
}

class CubeMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::makeGlContext(16, 16));
    folder =
        fs::temp_directory_path() /
        ("quon_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder);
  }
  void TearDown() override {
    releaseCubeMaps();
    kit::resetAssetDirectories();
    fs::remove_all(folder);
  }
  void writeFaces(bool alpha) {
    for (int f = 0; f < 6; ++f)
      kit::writePng(folder / (std::string("HDRCube") + kFaceNames[f] + ".png"), face(f, alpha));
  }
  // The colour the bound cube map gives along `direction`, drawn into the window and read back.
  // The window has no alpha channel: with `alpha` the texel's alpha comes back in red.
  void sample(const glm::vec3& direction, std::uint8_t rgba[4], bool alpha = false) {
    static kit::gl::GlslProg prog(
        "void main() { gl_Position = gl_Vertex; }",
        "uniform samplerCube Env; uniform vec3 Direction; uniform int Alpha;\n"
        "void main() {\n"
        "  vec4 texel = textureCube(Env, Direction);\n"
        "  gl_FragColor = Alpha != 0 ? vec4(texel.a) : texel;\n"
        "}");
    prog.bind();
    prog.uniform("Env", 0);
    prog.uniform("Direction", direction);
    prog.uniform("Alpha", alpha ? 1 : 0);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(-1, 1);
    glVertex2f(1, 1);
    glEnd();
    kit::gl::GlslProg::unbind();
    testsupport::readPixel(8, 8, rgba);
  }
  fs::path folder;
};

}  // namespace

TEST_F(CubeMapTest, FacesLandOnTheirTargetsTheRightWayUp) {
  for (bool alpha : {false, true}) {
    releaseCubeMaps();
    writeFaces(alpha);
    CubeMap* cubeMap = getHdrCubeMap();
    ASSERT_NE(cubeMap, nullptr);
    glActiveTexture(GL_TEXTURE0);
    cubeMap->bind();
    GLint internalFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_INTERNAL_FORMAT,
                             &internalFormat);
    EXPECT_TRUE(internalFormat == GL_RGBA || internalFormat == GL_RGBA8) << internalFormat;
    for (int f = 0; f < 6; ++f) {
      std::uint8_t rgba[4];
      // Along the axis the sample falls in the coloured part of the face (bottom-right quadrant).
      sample(kAxes[f] * 2.0f + (kAxes[f] - kTopLeft[f]), rgba);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(rgba[k], kColors[f][k]) << kFaceNames[f] << " " << k;
      sample(kAxes[f], rgba, true);
      EXPECT_EQ(rgba[0], alpha ? 100 : 255) << kFaceNames[f];  // RGB data fills alpha with 1
      sample(kTopLeft[f], rgba);
      EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 3 * 255) << kFaceNames[f] << " top-left";
    }
    CubeMap::unbind();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CubeMapTest, CacheServesOneMapUntilReleased) {
  writeFaces(false);
  CubeMap* first = getHdrCubeMap();
  fs::remove_all(folder);
  EXPECT_EQ(getHdrCubeMap(), first);  // nothing is loaded again

  releaseCubeMaps();
  EXPECT_THROW(getHdrCubeMap(), kit::AssetLoadExc);  // a new map is built from the package
  writeFaces(false);
  fs::remove(folder / "HDRCubeFront.png");
  EXPECT_THROW(getHdrCubeMap(), kit::AssetLoadExc);  // the last face missing: nothing cached
  writeFaces(false);
  CubeMap* rebuilt = getHdrCubeMap();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(getHdrCubeMap(), rebuilt);
}

TEST_F(CubeMapTest, MismatchedFacesThrowInsteadOfReadingPastThem) {
  const kit::Surface8u rgb = face(0, false), rgba = face(0, true);
  const kit::Surface8u small(3, 3, false);
  EXPECT_THROW(CubeMap(6, 6, rgb, rgb, rgb, rgb, rgb, rgba), std::runtime_error);
  EXPECT_THROW(CubeMap(6, 6, rgb, rgb, small, rgb, rgb, rgb), std::runtime_error);
  EXPECT_THROW(CubeMap(6, 3, rgb, rgb, rgb, rgb, rgb, rgb), std::runtime_error);
  EXPECT_NO_THROW(CubeMap(6, 6, rgba, rgba, rgba, rgba, rgba, rgba));
}
