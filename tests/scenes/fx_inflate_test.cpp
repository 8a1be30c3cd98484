// fxInflate: the soft body's build, the fixed steps that follow the music (at most four a frame,
// the FFT windows, seeks), the push, the rest blend, the tiles and which way they face, the floor
// and the draw. Relies on the repository's loose assets, a scratch fxRoom1 script, the fallback
// music clock and a GL context.
#include "scenes/fx_inflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/gl_fbo.h"
#include "physics/gravity.h"
#include "physics/particle.h"
#include "physics/physics.h"
#include "resources/cube_map.h"
#include "resources/music.h"
#include "scenes/fx_room1.h"
#include "script/script.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kRoom1Globals = R"(
inflateGravity = 0.05
inflateInflate, inflateInflateFFT = 1, 2
inflateNoise, inflateNoiseFFT = 3, 4
inflateReflectance = 0.7
inflatePreAmp, inflatePostAmp = 0, 4
inflateNoiseAmp, inflateNoiseFreq = 10, 0.004
)";

// How far the free particles lie from the vertical axis, on average: the cushion's girth.
float meanFreeGirth() {
  double sum = 0.0;
  int count = 0;
  for (const auto* p : softBodyPhysics->particles) {
    if (p->locked) continue;
    sum += std::hypot(p->position.x, p->position.z);
    ++count;
  }
  return float(sum / count);
}

class InflateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::makeGlContext(64, 64));
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder.path());
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    kit::setConsoleStream(&log);
    setupInflate();
    stepsDone = 0;
    inflateRenderMesh.clear();
    useRoom1Script(kRoom1Globals);
  }
  void TearDown() override {
    delete room1Script;
    room1Script = nullptr;
    shutdownInflate();
    releaseCubeMaps();
    setMusicTime(0.0f);
    kit::setConsoleStream(nullptr);
    kit::resetAssetDirectories();
  }
  void useRoom1Script(const std::string& source) {
    delete room1Script;
    testsupport::writeFile(folder / "inflateRoom1.s", source);
    room1Script = new Script("inflateRoom1.s", nullptr);
  }
  // A frame of fxRoom1 at a music time just past `step` whole steps.
  void frameAtStep(int step) {
    setMusicTime((float(step) + 0.01f) * kInflateStepSeconds);
    renderInflate(camera);
  }
  // How many steps the world has run, from the age of a free particle.
  int stepsRun() const {
    for (const auto* p : softBodyPhysics->particles)
      if (!p->locked) return int(std::lround(p->age / kInflateStepSeconds));
    return -1;
  }
  int messages() const {
    const std::string text = log.str();
    int count = 0;
    for (std::size_t at = text.find("Couldn't catch inflate up after 4 iterations!!!\n");
         at != std::string::npos; at = text.find("Couldn't catch", at + 1))
      ++count;
    return count;
  }

  testsupport::TempDir folder{"inflate"};
  std::ostringstream log;
  kit::CameraPersp camera;
};

}  // namespace

TEST_F(InflateTest, CushionHasItsCountsPinsAndSprings) {
  EXPECT_EQ(softBody.positions.size(), 1538u);
  EXPECT_EQ(softBody.quads.size(), 1536u);
  EXPECT_EQ(softBody.edges.size(), 3072u);
  ASSERT_EQ(softBodyPhysics->particles.size(), 1538u);

  std::size_t locked = 0;
  for (std::size_t i = 0; i < 1538; ++i) {
    const auto* p = softBodyPhysics->particles[i];
    EXPECT_EQ(p->position, softBody.positions[i]);
    EXPECT_EQ(p->lifetime, -1.0f);
    if (!p->locked) continue;
    ++locked;
    EXPECT_LT(softBody.normals[i].y, 0.0f) << "only down-facing vertices are pinned";
    EXPECT_LE(std::hypot(p->position.x, p->position.z), 360.0f + 1e-3f);
  }
  EXPECT_GT(locked, 0u);
  EXPECT_EQ(restIndices.size() + locked, 1538u);
  ASSERT_EQ(restWeights.size(), restIndices.size());
  for (std::size_t k = 0; k < restIndices.size(); ++k) {
    const std::size_t v = std::size_t(restIndices[k]);
    EXPECT_EQ(restPositions[k], softBody.positions[v]);
    if (softBody.normals[v].y >= 0.0f) {
      EXPECT_EQ(restWeights[k], 0.25f);
    }
    EXPECT_LT(restWeights[k], 1.0f);
    if (k > 0) {
      EXPECT_LT(restIndices[k - 1], restIndices[k]);
    }
  }

  // A spring per edge unless both ends are pinned, each at rest.
  std::size_t bothLocked = 0;
  for (const QuadMeshEdge& e : softBody.edges)
    bothLocked +=
        softBodyPhysics->particles[e.a]->locked && softBodyPhysics->particles[e.b]->locked;
  EXPECT_GT(bothLocked, 0u);
  EXPECT_EQ(softBodyPhysics->springs.size(), 3072u - bothLocked);
  for (const auto* s : softBodyPhysics->springs) {
    EXPECT_FALSE(s->a->locked && s->b->locked);
    EXPECT_FLOAT_EQ(s->restLength, glm::length(s->a->position - s->b->position));
  }
  EXPECT_EQ(softBodyGravity->weight, 0.01f);
  EXPECT_TRUE(inflateRenderMesh.positions.empty());
}

TEST_F(InflateTest, StepsFollowTheMusicAtMostFourAFrame) {
  setMusicTime(0.0f);
  renderInflate(camera);
  EXPECT_EQ(stepsDone, 0);
  EXPECT_EQ(stepsRun(), 0);
  EXPECT_TRUE(inflateRenderMesh.indices.empty()) << "nothing to draw before the first step";

  setMusicTime(0.1f);
  renderInflate(camera);
  EXPECT_EQ(stepsDone, 2);
  EXPECT_EQ(stepsRun(), 2);
  EXPECT_EQ(inflateRenderMesh.numVertices(), 6144u);
  EXPECT_EQ(inflateRenderMesh.numTriangles(), 3072u);

  struct Case {
    int due, run, messages;
  } cases[] = {{4, 4, 0}, {5, 4, 1}, {40, 4, 1}};
  for (const Case& c : cases) {
    const int before = stepsRun(), logged = messages(), counter = stepsDone;
    frameAtStep(counter + c.due);
    EXPECT_EQ(stepsRun() - before, c.run) << c.due << " due";
    EXPECT_EQ(messages() - logged, c.messages) << c.due << " due";
    EXPECT_EQ(stepsDone, counter + c.due) << "the counter jumps to the music";
  }

  // A seek backwards runs nothing and moves the counter back; stepping resumes from there.
  const int before = stepsRun();
  frameAtStep(7);
  EXPECT_EQ(stepsDone, 7);
  EXPECT_EQ(stepsRun(), before);
  frameAtStep(9);
  EXPECT_EQ(stepsRun(), before + 2);
  EXPECT_EQ(messages(), 2);
}

TEST_F(InflateTest, FftGlobalsDriveTheirWindowsOfEvery32Steps) {
  for (int s = 0; s < 64; ++s) {
    frameAtStep(s + 1);  // runs step s alone
    const int phase = s % 32;
    EXPECT_EQ(inflateAmount, phase < 4 ? 2.0f : 1.0f) << "step " << s;
    EXPECT_EQ(noiseAmount, phase >= 16 && phase < 24 ? 4.0f : 3.0f) << "step " << s;
  }
  EXPECT_EQ(meshReflectance, 0.7f);
  EXPECT_EQ(softBodyGravity->weight, 0.05f);
}

TEST_F(InflateTest, WithoutGlobalsTheTilesLieFlushOnTheSurface) {
  useRoom1Script("-- no inflate globals\n");
  frameAtStep(3);
  EXPECT_EQ(softBodyGravity->weight, 0.0f);
  EXPECT_EQ(meshReflectance, 0.0f);
  ASSERT_EQ(inflateRenderMesh.numVertices(), softBody.quads.size() * 4);
  for (std::size_t q = 0; q < softBody.quads.size(); ++q) {
    for (int k = 0; k < 4; ++k) {
      const glm::vec3& corner = inflateRenderMesh.positions[q * 4 + std::size_t(k)];
      ASSERT_EQ(corner, softBody.positions[softBody.quads[q][k]]) << "quad " << q;
    }
    // Each tile is flat: its four corners share the face normal.
    EXPECT_EQ(inflateRenderMesh.normals[q * 4], inflateRenderMesh.normals[q * 4 + 3]);
  }
}

TEST_F(InflateTest, PinnedParticleBelowTheFloorIsLiftedOntoIt) {
  auto* pinned = *std::find_if(softBodyPhysics->particles.begin(), softBodyPhysics->particles.end(),
                               [](const auto* p) { return p->locked; });
  pinned->position = glm::vec3(10.0f, -400.0f, 20.0f);
  pinned->prev = pinned->position;
  frameAtStep(1);
  EXPECT_EQ(pinned->position, glm::vec3(10.0f, -164.0f, 20.0f));
  frameAtStep(3);
  EXPECT_EQ(pinned->position, glm::vec3(10.0f, -164.0f, 20.0f)) << "and stays there";
}

TEST_F(InflateTest, DrawsReflectiveTilesAndRestoresBindings) {
  constexpr int kSize = 96;
  kit::gl::Fbo target(kSize, kSize);
  target.bindFramebuffer();
  glViewport(0, 0, kSize, kSize);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  camera.setPerspective(50.0f, 1.0f, 10.0f, 12000.0f);
  camera.lookAt(glm::vec3(0, 900, 2200), glm::vec3(0), glm::vec3(0, 1, 0));
  frameAtStep(4);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  std::vector<unsigned char> pixels(kSize * kSize * 4);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int covered = 0, corners = 0;
  float lo = 1e9f, hi = 0.0f;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const unsigned char* p = &pixels[std::size_t(y * kSize + x) * 4];
      const float luma = (p[0] + p[1] + p[2]) / 3.0f;
      const bool hit = luma > 0.0f;
      if (std::abs(x - kSize / 2) < kSize / 6 && std::abs(y - kSize / 2) < kSize / 8) {
        covered += hit;
        lo = std::min(lo, luma);
        hi = std::max(hi, luma);
      }
      if ((x < 3 || x >= kSize - 3) && (y >= kSize - 3)) corners += hit;
    }
  }
  // The tiles stand apart along their normals, so a few cracks between them may show.
  EXPECT_GT(covered, (kSize / 3 - 1) * (kSize / 4 - 1) * 9 / 10) << "the cushion fills the middle";
  EXPECT_EQ(corners, 0) << "and leaves the top corners clear";
  EXPECT_GT(hi - lo, 30.0f) << "reflections, not a flat colour";

  GLint program = -1, cube = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cube);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(cube, 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  kit::gl::Fbo::unbindFramebuffer();
}

TEST_F(InflateTest, TilesFaceOutOfTheCushionOnTheSideTheyAreLitFrom) {
  // Flush tiles make a closed surface, so the volume that counter-clockwise (front) faces
  // enclose is the cushion's own: positive only when the fronts look outwards.
  useRoom1Script("-- no inflate globals\n");
  frameAtStep(2);
  const kit::TriMesh& mesh = inflateRenderMesh;
  ASSERT_EQ(mesh.numTriangles(), softBody.quads.size() * 2);
  double volume = 0.0;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const glm::dvec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]],
                     c = mesh.positions[mesh.indices[t + 2]];
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  constexpr double kBox = 1200.0 * 600.0 * 1200.0;  // the box the cushion was rounded from
  EXPECT_GT(volume, kBox / 4);
  EXPECT_LT(volume, kBox);

  // A tile's two triangles may fold against each other on an irregular quad, but together their
  // front side must be the side its normal shades.
  for (std::size_t q = 0; q < softBody.quads.size(); ++q) {
    glm::vec3 front(0.0f);
    for (std::size_t t = q * 6; t < q * 6 + 6; t += 3) {
      const glm::vec3& a = mesh.positions[mesh.indices[t]];
      front += glm::cross(mesh.positions[mesh.indices[t + 1]] - a,
                          mesh.positions[mesh.indices[t + 2]] - a);
    }
    ASSERT_GT(glm::dot(front, mesh.normals[q * 4]), 0.0f) << "tile " << q;
  }
}

TEST_F(InflateTest, RestBlendPullsEachFreeVertexByItsShareOfTheWayToRest) {
  // Every vertex displaced alike from the rest pose; the blend takes back 1/4 of the offset on
  // upward faces and, on downward ones, all of it at the pinned ring, fading out to 720 from
  // the axis. Pinned vertices are not blended, and the particles never are.
  const std::vector<glm::vec3> rest = softBody.positions;
  const glm::vec3 offset(40.0f, 120.0f, -60.0f);
  for (glm::vec3& p : softBody.positions) p += offset;
  blendToRest();

  float mostPulled = 0.0f, leastPulled = 1.0f;
  for (std::size_t v = 0; v < rest.size(); ++v) {
    EXPECT_EQ(softBodyPhysics->particles[v]->position, rest[v]) << "vertex " << v;
    float pulled = 0.0f;  // pinned
    if (!softBodyPhysics->particles[v]->locked && softBody.normals[v].y >= 0.0f) {
      pulled = 0.25f;
    } else if (!softBodyPhysics->particles[v]->locked) {
      const float r = std::hypot(rest[v].x, rest[v].z);
      const float t = std::clamp((r - 360.0f) / 360.0f, 0.0f, 1.0f);
      pulled = 1.0f - t * t * (3.0f - 2.0f * t);
      mostPulled = std::max(mostPulled, pulled);
      leastPulled = std::min(leastPulled, pulled);
    }
    const glm::vec3 expected = rest[v] + offset * (1.0f - pulled);
    ASSERT_LT(glm::length(softBody.positions[v] - expected), 0.01f)
        << "vertex " << v << " should keep " << 1.0f - pulled << " of its offset";
  }
  // The fixture holds both ends of the fade: vertices taken almost to rest and ones left mostly.
  EXPECT_GT(mostPulled, 0.99f);
  EXPECT_LT(leastPulled, 0.5f);
}

TEST_F(InflateTest, NoiseTakesHalfItsAmountOffTheInflation) {
  // Noise itself only moves vertices up and down, so the girth after a few steps shows the push
  // along the normals alone: inflate 40 with noise 80 must stand as still as neither.
  auto girthAfterSteps = [](float inflate, float noise) {
    buildInflatePhysics();
    inflateAmount = inflate;
    noiseAmount = noise;
    for (int s = 0; s < 3; ++s) stepInflate(float(s) * kInflateStepSeconds, 0.0f, 0.0f, 0.0f, 0.0f);
    return meanFreeGirth();
  };
  const float still = girthAfterSteps(0.0f, 0.0f);
  struct Case {
    float inflate, noise, lowest, highest;
  } cases[] = {
      {40.0f, 0.0f, 5.0f, 20.0f},    // without noise the whole push swells the cushion
      {40.0f, 80.0f, -1.0f, 1.0f},   // the noise cancels it
      {0.0f, 80.0f, -20.0f, -5.0f},  // and on its own draws the cushion in
  };
  for (const Case& c : cases) {
    const float change = girthAfterSteps(c.inflate, c.noise) - still;
    EXPECT_GT(change, c.lowest) << "inflate " << c.inflate << ", noise " << c.noise;
    EXPECT_LT(change, c.highest) << "inflate " << c.inflate << ", noise " << c.noise;
  }
}

TEST_F(InflateTest, UnderTheShowsTuningTheCushionRisesAndStaysOnTheFloor) {
  // fxRoom1's own script, whose tuning makes the cushion swell and heave in the show.
  delete room1Script;
  room1Script = new Script("fxRoom1.s", nullptr);
  const std::vector<glm::vec3> rest = softBody.positions;
  const std::vector<glm::vec3> restNormals = softBody.normals;
  float restTop = -1e9f;
  for (const glm::vec3& p : rest) restTop = std::max(restTop, p.y);

  // A second of music, one step a frame, through both FFT windows.
  for (int s = 1; s <= 24; ++s) {
    frameAtStep(s);
    for (const auto* p : softBodyPhysics->particles)
      ASSERT_GE(p->position.y, -164.0f) << "step " << s << ": a particle sank through the floor";
  }
  float drawnTop = -1e9f;
  for (const glm::vec3& p : inflateRenderMesh.positions) drawnTop = std::max(drawnTop, p.y);
  EXPECT_GT(drawnTop, restTop + 150.0f) << "the push lifts the cushion's top against gravity";

  // The drawn upper surface follows the simulated one, held back a quarter of the way to rest.
  double drawnRise = 0.0, simulatedRise = 0.0;
  for (std::size_t v = 0; v < rest.size(); ++v) {
    if (restNormals[v].y < 0.5f) continue;
    drawnRise += softBody.positions[v].y - rest[v].y;
    simulatedRise += softBodyPhysics->particles[v]->position.y - rest[v].y;
  }
  EXPECT_GT(simulatedRise, 0.0);
  EXPECT_NEAR(drawnRise / simulatedRise, 0.75, 0.01);
}
