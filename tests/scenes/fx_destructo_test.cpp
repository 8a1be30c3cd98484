// fxDestructo's cluster cache, modes, destruct ball, light box, GL state and shaded, shadowed
// frames of its real script. Relies on the generated assets, copied into scratch folders.
#include "scenes/fx_destructo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/gl.h"
#include "post/post_process.h"
#include "resources/cube_map.h"
#include "resources/package.h"
#include "resources/params.h"
#include "scenes/destructo_state.h"
#include "scenes/fx_zipper_ball.h"
#include "script/script.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320, kHeight = 180;

// What the set-up reads; the cache and converted meshes stay out, so each test starts afresh.
// clang-format off
const char* const kAssets[] = {
    "fxCommon.s", "fxDestructo.s", "fxDestructo.params", "gradientBg.vert", "gradientBg.frag",
    "destructoChick.vert", "destructoChick.frag", "urn.vert", "urn.frag", "particleField.vert",
    "particleField.frag", "tex_flare.jpg", "chick.obj", "urn.obj", "HDRCubeRight.png",
    "HDRCubeLeft.png", "HDRCubeTop.png", "HDRCubeBottom.png", "HDRCubeBack.png", "HDRCubeFront.png",
    // the post chain's, for the test that draws into its scene target
    "postBlur21.vert", "postBlur21.frag", "postCopy.vert", "postCopy.frag", "postDownsample.vert",
    "postDownsample.frag", "postStar.vert", "postStar.frag", "postDOF.vert", "postDOF2.frag",
    "fxaa.vert", "fxaa.frag",
    // the zipper ball's, for the frames that draw it
    "fxZipperBall.params", "fxZipperBall.s", "zipperBall.vert", "zipperBall.frag"};
// clang-format on

// "first" receives what the program writes (the cache, converted meshes, the package); "shipped"
// holds copies of the assets. The package is looked for in the current folder: the scratch root.
class DestructoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::makeGlContext(kWidth, kHeight));
    fs::create_directories(root / "first");
    fs::create_directories(root / "shipped");
    for (const char* name : kAssets) {
      fs::copy_file(fs::path(QUON_SOURCE_DIR "/assets") / name, root / "shipped" / name);
    }
    kit::resetAssetDirectories();
    kit::addAssetDirectory(root / "first");
    kit::addAssetDirectory(root / "shipped");
    previousFolder = fs::current_path();
    fs::current_path(root.path());
    kit::setConsoleStream(&log);
  }
  void TearDown() override {
    releaseZipperBall();
    shutdownDestructo();
    releaseCubeMaps();
    releasePackage();
    kit::setConsoleStream(nullptr);
    kit::resetAssetDirectories();
    fs::current_path(previousFolder);
  }
  fs::path cache() const { return root / "first" / "chick.data"; }
  std::size_t corners() const { return chickMeshes[kClusterMesh].getNumIndices(); }

  // Replaces the effect's script with `source` (after the shipped fxCommon.s).
  void useScript(const std::string& source) {
    testsupport::writeFile(root / "first" / "fxDestructoTest.s", source);
    delete destructoScript;
    destructoScript = new Script("fxDestructoTest.s", destructoParams);
  }

  testsupport::TempDir root{"destructo"};
  fs::path previousFolder;
  std::ostringstream log;
};

TEST_F(DestructoTest, ChickCacheIsWrittenOnceThenServedByThePackage) {
  ASSERT_TRUE(openPackage("test.quon"));
  setupDestructo();
  const std::size_t n = corners();
  // The chick is a few tens of thousands of triangles.
  EXPECT_GE(n, 3u * 20000u);
  EXPECT_LE(n, 3u * 60000u);
  EXPECT_EQ(chickMeshes[kTriangleMesh].getNumIndices(), n);
  ASSERT_TRUE(fs::exists(cache()));
  EXPECT_EQ(fs::file_size(cache()), 24u * n);

  // The next run finds the cache in the package alone and builds nothing.
  shutdownDestructo();
  releasePackage();
  fs::remove(cache());
  ASSERT_TRUE(openPackage("test.quon"));
  log.str("");
  setupDestructo();
  EXPECT_FALSE(fs::exists(cache()));
  EXPECT_EQ(corners(), n);
  EXPECT_EQ(log.str().find("chick.data"), std::string::npos) << log.str();
}

// The cache is known by the chick it was made from: a chick reshaped with every face kept (each
// x scaled by 1.6) gets clusters of its own shape.
TEST_F(DestructoTest, ChickReshapedWithItsFacesKeptGetsItsCacheRebuilt) {
  ASSERT_TRUE(openPackage("test.quon"));
  setupDestructo();
  const std::size_t n = corners();
  const kit::Buffer before = testsupport::readFile(cache());
  shutdownDestructo();
  releasePackage();

  const fs::path obj = root / "shipped" / "chick.obj";
  const kit::Buffer text = testsupport::readFile(obj);
  std::istringstream lines(std::string(text.begin(), text.end()));
  std::ostringstream wider;
  for (std::string line; std::getline(lines, line);) {
    float x, y, z;
    if (line.rfind("v ", 0) == 0 && std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) == 3) {
      wider << "v " << x * 1.6f << " " << y << " " << z << "\n";
    } else {
      wider << line << "\n";
    }
  }
  testsupport::writeFile(obj, wider.str());

  ASSERT_TRUE(openPackage("test.quon"));
  setupDestructo();
  ASSERT_EQ(corners(), n);
  const kit::Buffer after = testsupport::readFile(cache());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);
  // The cluster points spread as wide as the new chick, not the old one.
  const float halfWidth = (chickBounds.max.x - chickBounds.min.x) * 0.5f;
  const float centre = (chickBounds.max.x + chickBounds.min.x) * 0.5f;
  float widest = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float x;
    std::memcpy(&x, after.data() + 12 * i, sizeof x);
    widest = std::max(widest, std::fabs(x - centre));
  }
  EXPECT_GT(widest, 0.9f * halfWidth);

  // Unchanged since: the next run builds nothing.
  shutdownDestructo();
  releasePackage();
  const auto made = fs::last_write_time(cache());
  ASSERT_TRUE(openPackage("test.quon"));
  log.str("");
  setupDestructo();
  EXPECT_EQ(fs::last_write_time(cache()), made);
  EXPECT_EQ(log.str(), "");
}

TEST_F(DestructoTest, CacheOfAnotherChickIsRebuilt) {
  testsupport::writeFile(cache(), std::string(12, '\0'));
  setupDestructo();
  EXPECT_NE(log.str().find("rebuilding"), std::string::npos) << log.str();
  EXPECT_EQ(fs::file_size(cache()), 24u * corners());
}

// A frame test: the set-up once, then scripts of its own.
class DestructoFrameTest : public DestructoTest {
 protected:
  void SetUp() override {
    DestructoTest::SetUp();
    setupDestructo();
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  // The window's pixels, bottom row first.
  std::vector<unsigned char> pixels() const {
    std::vector<unsigned char> rgba(kWidth * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  float uniform(const kit::gl::GlslProg& program, const char* name, int component) const {
    GLfloat value[16] = {};
    glGetUniformfv(program.getHandle(), program.getUniformLocation(name), value);
    return value[component];
  }
};

// Camera on the chick from the front, the flags given, nothing else.
std::string frameScript(const std::string& body) {
  return "modelCenter = float3(0, 0, 0)\nmodelDims = float3(0, 0, 0)\n"
         "function update(a, b, c, d)\n"
         "  eye = modelCenter + float3(0, 0, 3.2 * modelRadius)\n"
         "  at = modelCenter\n  up = float3(0, 1, 0)\n  fov = 40\n  near = 5\n  far = 2000\n" +
         body + "\nend\n";
}

TEST_F(DestructoFrameTest, WithEveryFlagOffOnlyTheClearColourShowsAndTheShadowMapIsCleared) {
  useScript(frameScript(""));
  shadowMap->bindFramebuffer();
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  kit::gl::Fbo::unbindFramebuffer();

  drawChick(1.0f, 0.0f, 0, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<unsigned char> rgba = pixels();
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    ASSERT_EQ(rgba[i], 17);
    ASSERT_EQ(rgba[i + 1], 22);
    ASSERT_EQ(rgba[i + 2], 26);
  }
  std::vector<float> depth(kShadowMapSize * kShadowMapSize);
  shadowMap->bindDepthTexture(0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(depth[0], 1.0f);
  EXPECT_EQ(depth[depth.size() / 2 + kShadowMapSize / 2], 1.0f);
}

TEST_F(DestructoFrameTest, FadeWinsOverClusterAndNeitherMeansTriangles) {
  struct Case {
    const char* flags;
    int mode, mesh;
  };
  const Case cases[] = {
      {"destructModeFade = 1 destructModeCluster = 1", kModeFadeIn, kTriangleMesh},
      {"destructModeFade = 0 destructModeCluster = 1", kModeCluster, kClusterMesh},
      {"destructModeFade = -1 destructModeCluster = 0", kModeTriangles, kTriangleMesh},
  };
  for (const Case& c : cases) {
    useScript(frameScript(c.flags));
    drawChick(0.0f, 0.0f, 0, 0);
    EXPECT_EQ(chickMode, c.mode) << c.flags;
    EXPECT_EQ(chickMeshIndex, c.mesh) << c.flags;
  }
}

TEST_F(DestructoFrameTest, DestructoBallCarriesTheReciprocalRadiusAndNoneForZero) {
  struct Case {
    const char* radius;
    float w;
  };
  const Case cases[] = {{"4", 0.25f}, {"-0.5", -2.0f}, {"0", 0.0f}};
  for (const Case& c : cases) {
    useScript(frameScript(std::string("drawChick = 1 destructPos = float3(1, 2, 3) ") +
                          "destructRadius = " + c.radius));
    drawChick(0.0f, 0.0f, 0, 0);
    const kit::gl::GlslProg& program = chickShaders[chickMode];
    EXPECT_EQ(uniform(program, "DestructoBall", 3), c.w) << c.radius;
    EXPECT_EQ(uniform(program, "DestructoBall", 1), 2.0f);
  }
}

TEST_F(DestructoFrameTest, LightCameraBoxesTheChickFrom150UnitsAlongTheLight) {
  const float r = chickSphere.radius;
  struct Case {
    const char* lightPos;
    glm::vec3 eye;
  };
  const Case cases[] = {
      {"float3(3, 4, 0)", glm::vec3(90.0f, 120.0f, 0.0f)},
      {"float3(300, 400, 0)", glm::vec3(90.0f, 120.0f, 0.0f)},
      {"float3(0, 5, 0)", glm::vec3(0.0f, 150.0f, 0.0f)},      // straight above
      {"float3(0, -0.1, 0)", glm::vec3(0.0f, -150.0f, 0.0f)},  // straight below
      {"float3(0, 0, 0)", glm::vec3(0.0f, 150.0f, 0.0f)},      // no direction: from above
  };
  for (const Case& c : cases) {
    useScript(frameScript(std::string("drawChick = 1 lightPos = ") + c.lightPos));
    drawChick(0.0f, 0.0f, 0, 0);
    EXPECT_EQ(lightCamera.getLeft(), -r);
    EXPECT_EQ(lightCamera.getRight(), r);
    EXPECT_EQ(lightCamera.getBottom(), -r);
    EXPECT_EQ(lightCamera.getTop(), r);
    EXPECT_EQ(lightCamera.getNearClip(), 5.0f);
    EXPECT_EQ(lightCamera.getFarClip(), 300.0f);
    EXPECT_LT(glm::length(lightCamera.getEyePoint() - c.eye), 1e-3f) << c.lightPos;
    const glm::mat4 view = lightCamera.getModelViewMatrix();
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(view[i / 4][i % 4])) << c.lightPos;
    // The origin lies on the light's axis, in the middle of its depth range.
    const glm::vec4 centre = lightCamera.getProjectionMatrix() * view * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    const glm::vec3 expected = glm::normalize(c.eye);
    EXPECT_LT(glm::length(uniform(chickShaders[chickMode], "LightDir", 0) - expected.x), 1e-5f);
  }
}

TEST_F(DestructoFrameTest, FrameLeavesTheSceneTargetsViewportAndFramebuffer) {
  createPostProcess(kWidth, kHeight);
  ASSERT_NE(postProcess, nullptr);
  useScript(
      frameScript("drawChick = 1 drawUrn = 1 drawGradient = 1 bgRadius = 1000 "
                  "bgColor0 = float3(0.1, 0.1, 0.1) bgColor1 = float3(0.3, 0.3, 0.4) "
                  "lightPos = float3(1, 1, 1)"));
  postProcess->sceneTarget.bindFramebuffer();
  glViewport(0, 0, 7, 7);
  drawChick(2.0f, 0.5f, 0, 0);
  GLint viewport[4] = {}, framebuffer = -1;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  EXPECT_EQ(viewport[2], postProcess->sceneTarget.getWidth());
  EXPECT_EQ(viewport[3], postProcess->sceneTarget.getHeight());
  EXPECT_EQ(GLuint(framebuffer), postProcess->sceneTarget.getId());
  GLboolean blend = GL_TRUE, offset = GL_TRUE;
  glGetBooleanv(GL_BLEND, &blend);
  glGetBooleanv(GL_POLYGON_OFFSET_FILL, &offset);
  EXPECT_FALSE(blend);
  EXPECT_FALSE(offset);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  kit::gl::Fbo::unbindFramebuffer();
  delete postProcess;
  postProcess = nullptr;
}

// The zipper ball casts its shadow too: the shadow map holds its near side as the light sees it.
// The light's box (the chick's radius, about 53) lies inside the ball's radius of 100, so every
// texel sees the sphere, at depth 150 - sqrt(100^2 - rho^2) along the light, rho its distance
// from the light's axis; the depth range runs from 5 to 300.
TEST_F(DestructoFrameTest, ShadowMapHoldsTheZipperBallAsTheLightSeesIt) {
  setupZipperBall();
  useScript(frameScript("drawZipperBall = 1 lightPos = float3(0, 4, 3)"));
  drawChick(1.0f, 0.0f, 0, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  std::vector<float> depth(kShadowMapSize * kShadowMapSize);
  shadowMap->bindDepthTexture(0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glBindTexture(GL_TEXTURE_2D, 0);

  const float r = chickSphere.radius;
  ASSERT_LT(r * std::sqrt(2.0f), 95.0f) << "the light's box lies inside the ball";
  // Over a grid of texels the outer shell is seen nearly everywhere; the gaps between its blades
  // show the inner shells, a little deeper.
  int samples = 0, onSphere = 0;
  for (int j = 32; j < kShadowMapSize; j += 64) {
    for (int i = 32; i < kShadowMapSize; i += 64) {
      const glm::vec2 offset = (glm::vec2(i, j) + 0.5f) / float(kShadowMapSize) * 2.0f - 1.0f;
      const float rho = glm::length(offset) * r;
      const float expected = (150.0f - std::sqrt(100.0f * 100.0f - rho * rho) - 5.0f) / 295.0f;
      const float got = depth[std::size_t(j) * kShadowMapSize + i];
      ++samples;
      onSphere += std::abs(got - expected) < 0.01f;
    }
  }
  EXPECT_GT(onSphere, samples * 8 / 10) << onSphere << " of " << samples;
}

// Chick-coloured pixels: warm, clearly more red than blue.
int chickPixels(const std::vector<unsigned char>& rgba, int* darkest, int* brightest) {
  int count = 0;
  *darkest = 255;
  *brightest = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
    if (r > 60 && r > b + 40 && g > b + 20) {
      ++count;
      *darkest = std::min(*darkest, r);
      *brightest = std::max(*brightest, r);
    }
  }
  return count;
}

TEST_F(DestructoFrameTest, ShowScriptDrawsTheChickShadedAndShadowed) {
  // Gathering, standing, bursting and the last break, each with the chick in view.
  for (float a : {5.5f, 11.0f, 16.0f, 24.0f}) {
    drawChick(a, a / 32.9f, 0, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << a;
    int darkest = 0, brightest = 0;
    const int count = chickPixels(pixels(), &darkest, &brightest);
    EXPECT_GT(count, kWidth * kHeight / 40) << a;
    EXPECT_GT(brightest - darkest, 60) << a;  // lit and shaded sides
  }

  // With every depth pushed to the far plane the shadow map holds nothing: the frame changes.
  drawChick(11.0f, 0.33f, 0, 0);
  const std::vector<unsigned char> shadowed = pixels();
  destructoParams->set("shadowUnits", 1e9f);
  drawChick(11.0f, 0.33f, 0, 0);
  const std::vector<unsigned char> unshadowed = pixels();
  int brighter = 0;
  for (std::size_t i = 0; i < shadowed.size(); i += 4) {
    if (int(unshadowed[i]) > int(shadowed[i]) + 12) ++brighter;
  }
  EXPECT_GT(brighter, kWidth * kHeight / 200);
}

}  // namespace
