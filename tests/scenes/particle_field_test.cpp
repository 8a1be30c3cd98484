// The particle field: its fixed cloud, the GL state its draw leaves for every blend mode, and
// rendered fields covering where the camera looks. Relies on the repository's loose assets.
#include "scenes/particle_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/image.h"
#include "kit/rand.h"
#include "resources/package.h"
#include "scenes/effect_protocol.h"
#include "script/script.h"
#include "tests/support/gl_context.h"
#include "tests/support/screen_ink.h"
#include "tests/support/temp_dir.h"

namespace {

// Side of the square GL context, viewport and read-back frame; the regions in measure are derived
// from it.
constexpr int kSize = 128;

TEST(ParticleFieldVerticesTest, EveryFieldIsTheSameSeededCloud) {
  const ParticleFieldVertices a = makeParticleFieldVertices(300);
  // A draw from the shared generator between the two builds: if the builder took its numbers from
  // that generator, b would differ from a.
  kit::sharedRand().nextFloat();  // what others draw from the shared generator changes nothing
  const ParticleFieldVertices b = makeParticleFieldVertices(300);
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.texCoords0, b.texCoords0);
  EXPECT_EQ(a.texCoords1, b.texCoords1);
  EXPECT_EQ(a.indices, b.indices);

  kit::Rand rand(23095720);
  float draws[6];
  for (float& d : draws) d = rand.nextFloat();
  // The builder uses the seeded draws in the order z, y, x, then r, q, p, so the first particle's
  // position is (draws[2], draws[1], draws[0]).
  const float z = draws[0], y = draws[1], x = draws[2], r = draws[3], q = draws[4], p = draws[5];
  EXPECT_EQ(a.positions[0], glm::vec3(x, y, z));
  EXPECT_EQ(a.texCoords0[0].z, p);
  EXPECT_EQ(a.texCoords1[0], glm::vec2(q, r));
}

// Each particle becomes four vertices that share its position, its texCoords1 and texCoords0.z,
// and differ only in the corner held in texCoords0.xy.
TEST(ParticleFieldVerticesTest, FourCornersShareEachParticleAndTwoTrianglesSpanThem) {
  const int count = 64;
  const ParticleFieldVertices v = makeParticleFieldVertices(count);
  ASSERT_EQ(v.positions.size(), 4u * count);
  ASSERT_EQ(v.texCoords0.size(), 4u * count);
  ASSERT_EQ(v.texCoords1.size(), 4u * count);
  ASSERT_EQ(v.indices.size(), 6u * count);
  const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Two triangles over corners 0-1-2 and 0-2-3, which share the diagonal 0-2 and are offset by 4
  // per particle.
  const std::uint32_t pattern[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = 4 * i + k;
      EXPECT_EQ(v.positions[at], v.positions[4 * i]);
      EXPECT_EQ(v.texCoords1[at], v.texCoords1[4 * i]);
      EXPECT_EQ(glm::vec2(v.texCoords0[at]), corners[k]);
      EXPECT_EQ(v.texCoords0[at].z, v.texCoords0[4 * i].z);
    }
    for (int k = 0; k < 3; ++k) {
      // Every position lies in the unit cube [0, 1), which the fixture's world matrix shifts to be
      // centred on the origin.
      EXPECT_GE(v.positions[4 * i][k], 0.0f);
      EXPECT_LT(v.positions[4 * i][k], 1.0f);
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v.indices[6 * i + k], 4u * i + pattern[k]);
  }
  EXPECT_TRUE(makeParticleFieldVertices(0).positions.empty());
}

class ParticleFieldTest : public testing::Test {
 protected:
  // The depth and blend state set here is what the state checks after a draw compare against.
  void SetUp() override {
    ASSERT_TRUE(testsupport::makeGlContext(kSize, kSize));
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    glViewport(0, 0, kSize, kSize);
    camera.setPerspective(60.0f, 1.0f, 0.1f, 100.0f);
    camera.lookAt(glm::vec3(0, 0, 3), glm::vec3(0));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // Mode 0 gets the MODE_GLOW define prepended to its shader source; the other modes get none.
  std::unique_ptr<ParticleField> makeField(int blendMode, const char* image) {
    kit::gl::Texture texture(kit::loadImage(loadFromPackage(image)));
    auto field = std::make_unique<ParticleField>(blendMode, texture,
                                                 blendMode == 0 ? "#define MODE_GLOW\n" : "");
    field->radius = glm::vec2(0.06f, 0.12f);
    return field;
  }

  void clear(float grey) {
    glClearColor(grey, grey, grey, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // glReadPixels starts at the lower-left corner, so row 0 of the result is the bottom of the
  // frame.
  std::vector<std::uint8_t> frame() {
    std::vector<std::uint8_t> rgba(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  // The unit cube centred on the origin: on screen, a square of about a third of the frame.
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f));
  kit::CameraPersp camera;
};

TEST_F(ParticleFieldTest, DrawLeavesTheSharedStateForEveryBlendMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    auto field = makeField(mode, mode == 0 ? "tex_flare.jpg" : "tex_particle.jpg");
    EXPECT_EQ(field->particleCount, 2048);
    ASSERT_EQ(field->quads.getNumVertices(), 4u * 2048);
    EXPECT_EQ(field->quads.getNumIndices(), 6u * 2048);
    // These three calls disturb the texture units and the blend function on purpose, so the checks
    // below show the draw resets them to GL_TEXTURE0 and SRC_ALPHA / ONE_MINUS_SRC_ALPHA.
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    glBlendFunc(GL_ONE, GL_ONE);
    clear(0.5f);
    field->draw(camera, world);

    GLint value = 0;
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Coverage inside the cube's square on screen, and nothing outside it.
struct Coverage {
  int changedInside = 0, inside = 0, changedOutside = 0;
  int brighter = 0, darker = 0;
};

// A pixel counts as changed when its red or blue channel differs from the background by more than
// 2; green is ignored.
Coverage measure(const std::vector<std::uint8_t>& rgba, int background) {
  Coverage c;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const std::uint8_t* p = &rgba[(y * kSize + x) * 4];
      const bool changed = std::abs(p[0] - background) > 2 || std::abs(p[2] - background) > 2;
      // dx and dy are twice the distance from the pixel's centre to the frame's centre. For
      // example, x = 64 gives dx = |129 - 128| = 1, and x = 0 gives 127.
      const int dx = std::abs(2 * x + 1 - kSize), dy = std::abs(2 * y + 1 - kSize);
      // The check dx < 42 keeps pixels within 21 of the centre. The cube's front face, at distance
      // 2.5 with a 60 degree view, spans about 0.5 / (2.5 tan 30) x 64 ≈ 22 pixels, so this square
      // lies on the cube.
      if (dx < kSize / 3 && dy < kSize / 3) {
        ++c.inside;
        c.changedInside += changed;
      } else if (dx > kSize * 3 / 4 || dy > kSize * 3 / 4) {
        c.changedOutside += changed;
      }
      // Counted over the whole frame by red alone. A pixel changed only in blue counts as darker
      // unless its red is above the background.
      if (changed) (p[0] > background ? c.brighter : c.darker) += 1;
    }
  return c;
}

TEST_F(ParticleFieldTest, FlaresLightAndBlotsDarkenWhereTheCameraLooks) {
  const struct {
    int mode;
    const char* image;
    float background;
  } cases[] = {{0, "tex_flare.jpg", 0.0f}, {1, "tex_particle.jpg", 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto field = makeField(c.mode, c.image);
    // The background is 0 or 255, so a glow field on black may only brighten pixels and a mode 1
    // field on white may only darken them.
    const int background = int(c.background * 255.0f);
    // Drifted by half the cube, the cloud wraps back into it instead of leaving.
    for (const glm::vec3 shift : {glm::vec3(0.0f), glm::vec3(0.5f, 0.25f, 0.0f)}) {
      field->shift = shift;
      clear(c.background);
      field->draw(camera, world);
      const Coverage cover = measure(frame(), background);
      EXPECT_GT(cover.changedInside, cover.inside / 2);
      EXPECT_EQ(cover.changedOutside, 0);
      EXPECT_EQ(c.mode == 0 ? cover.darker : cover.brighter, 0);
    }
    // A field at zero opacity leaves the frame as it was.
    field->alpha = 0.0f;
    clear(c.background);
    field->draw(camera, world);
    // At zero alpha no pixel anywhere may change in either direction.
    const Coverage none = measure(frame(), background);
    EXPECT_EQ(none.brighter + none.darker, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(ParticleFieldTest, OtherBlendModesKeepTheCurrentBlendFunction) {
  auto field = makeField(2, "tex_flare.jpg");
  clear(0.5f);
  // Mode 2 draws with whatever blend function is current. Clearing to 0.5 stores 127 or 128, and
  // both are within measure's tolerance of 127.
  glBlendFunc(GL_ZERO, GL_ONE);  // keeps the destination: nothing the field draws shows
  field->draw(camera, world);
  const Coverage kept = measure(frame(), 127);
  EXPECT_EQ(kept.brighter + kept.darker, 0);
}

TEST_F(ParticleFieldTest, ASpriteFacesATurnedCameraWhereTheScriptPlacesIt) {
  // One particle, drifted to the middle of the cube, on a plain white sprite: what it draws is one
  // solid quad whose outline and place can be measured.
  const std::uint8_t white[3] = {255, 255, 255};
  // A 1 x 1 white texture makes the sprite a solid quad, so its ink is the quad's outline.
  ParticleField field(0, kit::gl::Texture(1, 1, GL_RGB, GL_UNSIGNED_BYTE, white),
                      "#define MODE_GLOW\n");
  field.build(1);
  // build(1) has to give the same position as makeParticleFieldVertices(1), which the seeded-cloud
  // test guarantees. This shift then moves the lone particle to 0.5, the cube's middle.
  const glm::vec3 toMiddle = glm::vec3(0.5f) - makeParticleFieldVertices(1).positions[0];

  // A cube scaled by 3 and moved off the origin: its middle lies at pfPos + 1.5.
  const float radius = 0.8f;
  const glm::vec3 middle(2.5f, -0.5f, 2.0f);
  char source[256];
  // %.9g prints each float with enough digits that the script reads back the same values.
  std::snprintf(source, sizeof source,
                "pfAlpha, pfScale, pfPos = 1, 3, float3(1, -2, 0.5)\n"
                "pfRadiusMin, pfRadiusMax = %.9g, %.9g\n"
                "pfShift = float3(%.9g, %.9g, %.9g)\n",
                radius, radius, toMiddle.x, toMiddle.y, toMiddle.z);
  testsupport::TempDir folder("particle-field");
  testsupport::writeFile(folder / "field.s", source);
  // Adds the temporary folder as an asset directory so that Script can find "field.s" by name.
  kit::addAssetDirectory(folder.path());
  Script script("field.s", nullptr);

  const struct {
    const char* name;
    glm::vec3 eye, up;
  } cameras[] = {
      {"rolled about its view axis", middle + glm::vec3(0, 0, 6), glm::vec3(0.5f, 0.866f, 0)},
      {"looking along a diagonal", middle + glm::vec3(4, 3, -3.6f), glm::vec3(0, 1, 0)},
  };
  for (const auto& c : cameras) {
    SCOPED_TRACE(c.name);
    camera.lookAt(c.eye, middle, c.up);
    clear(0.0f);
    drawEffectParticleField(script, field, camera);
    const testsupport::Ink ink = testsupport::inkAgainst(kSize, kSize, glm::ivec3(0));
    ASSERT_GT(ink.count, 0);

    // Facing the camera, the quad lies parallel to the screen: a square along the screen's x and
    // y, centred where the particle projects, its side shrunk by the distance like any object.
    const glm::vec2 at = testsupport::screenPoint(camera, middle, kSize, kSize);
    EXPECT_NEAR(ink.centre.x, at.x, 1.0f);
    EXPECT_NEAR(ink.centre.y, at.y, 1.0f);
    // The quad is 1.6 units across. At distance 6 this gives 1.6 x 64 / (6 tan 30) ≈ 29.6 pixels,
    // and along the diagonal, at distance about 6.16, about 28.8 pixels.
    const float side = 2.0f * radius * (kSize / 2.0f) /
                       (glm::length(c.eye - middle) * std::tan(glm::radians(30.0f)));
    const glm::ivec2 box = ink.high - ink.low + 1;
    EXPECT_NEAR(box.x, side, 2.0f);
    EXPECT_NEAR(box.y, side, 2.0f);
    // A filled square that stays parallel to the screen fills nearly all of its bounding box. A
    // square turned 45 degrees would fill only half of it.
    EXPECT_GT(ink.count, 0.9f * box.x * box.y);
  }
}

}  // namespace
