// fxCredits: one credited name in solid letters, each hanging from three tentacle tubes that run
// from a common root, rippled by noise and twisted by the name's own random angles. Relies on
// the effect protocol, the spline tube, the letter meshes and the "credits" environment shader.
#include "scenes/fx_credits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "kit/camera.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_vbo_mesh.h"
#include "kit/perlin.h"
#include "kit/rand.h"
#include "kit/saturate.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "resources/params.h"
#include "scenes/effect_protocol.h"
#include "script/script.h"

namespace {

constexpr int kGlyphs = 26;
constexpr int kMaxCharacters = kTentacleTubes / 3;
constexpr std::uint32_t kPerlinSeed = 3037956523u;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;
// What a frame can rebuild: 27 tubes of 512 samples are already some 900 000 vertices, and
// control points past a few hundred give a tentacle no shape that fewer could not.
constexpr int kMaxLoftSubd = 512;
constexpr int kMaxLoftCtrl = 256;
// A tube's width is work as well: at 1 (twenty times the tuned radius) 27 tubes of 512 samples
// already wall the view in; at 10 they take llvmpipe over a second a frame at 960x540.
constexpr float kMaxLoftRadius = 1.0f;

const char* const creditNames[] = {"ashwren", "fennet", "odran"};
constexpr int kCreditNameCount = int(sizeof(creditNames) / sizeof(creditNames[0]));

ParamSet* creditsParams = nullptr;
Script* creditsScript = nullptr;
kit::Perlin* creditsPerlin = nullptr;
CubeMap* creditsEnvMap = nullptr;
kit::gl::GlslProg creditsShader;
kit::gl::VboMesh* glyphMeshes[kGlyphs] = {};
kit::AxisAlignedBox glyphBounds[kGlyphs];
SplineTube tentacleTubes[kTentacleTubes];
kit::TriMesh tentacleMeshes[kTentacleTubes];
kit::CameraPersp creditsCamera;

// Kept between frames so that a frame allocates only when a name grows.
std::vector<CreditsLetter> frameLetters;
// The profile and control points of the frame's tubes, kept so that posing allocates nothing.
std::vector<glm::vec3> tubeProfile, tubeControls;
int frameTubes = 0;

bool isGlyph(char ch) {
  return ch >= 'a' && ch <= 'z';
}

// Rotates `p` about `centre` by `angleZ` around the z axis, then by `angleY` around the y axis.
glm::vec3 twistAbout(const glm::vec3& p, const glm::vec3& centre, float angleZ, float angleY) {
  glm::vec3 d = p - centre;
  const float cz = std::cos(angleZ), sz = std::sin(angleZ);
  d = glm::vec3(d.x * cz - d.y * sz, d.x * sz + d.y * cz, d.z);
  const float cy = std::cos(angleY), sy = std::sin(angleY);
  d = glm::vec3(d.x * cy + d.z * sy, d.y, -d.x * sy + d.z * cy);
  return centre + d;
}

// The tentacle's control points: a straight line from its letter end to the root, rippled by
// the derivative noise (strongest midway) and twisted about the root, more toward the root.
void tentacleControls(std::vector<glm::vec3>& points, const glm::vec3& letterBase, int tube,
                      float angle1, float angle2, const CreditsPose& pose) {
  const int m = int(points.size());
  const glm::vec3& origin = pose.tentacleOrigin;
  const glm::vec3 end = origin + (letterBase - origin) * pose.tentacleLength;
  points[0] = end;
  points[m - 1] = origin;
  for (int i = 1; i < m - 1; ++i)
    points[i] = end + (origin - end) * (float(i) * (1.0f / float(m - 1)));
  for (int i = 0; i < m - 1; ++i) {
    const float wave = std::sin(kPi * float(i + 1) / float(m + 1));
    const glm::vec3 ripple =
        creditsPerlin->dnoise(float(i), float(tube), pose.slimeNoiseFreq * pose.noiseTime);
    points[i] += ripple * (wave * wave) * pose.slimeNoiseAmp;
    const float s = float(i) * (1.0f / float(m)) + pose.creditNt;
    points[i] = twistAbout(points[i], origin, s * angle2, s * angle1);
  }
}

// The letter's world matrix: at its first tentacle's end, turned toward that tentacle's frame by
// 0.75 x |creditNt| (world axes at 0), scaled, stood upright and centred on its bounds.
glm::mat4 letterWorld(const glm::mat4& frame, char ch, const CreditsPose& pose) {
  const float toward = 0.75f * std::fabs(pose.creditNt);
  glm::mat4 m(1.0f);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      const float identity = c == r ? 1.0f : 0.0f;
      m[c][r] = identity + (frame[c][r] - identity) * toward;
    }
  for (int c = 0; c < 3; ++c) {
    const float length = glm::length(glm::vec3(m[c]));
    if (length != 0.0f) m[c] = glm::vec4(glm::vec3(m[c]) / length, 0.0f);
  }
  m[2] = glm::vec4(glm::cross(glm::vec3(m[0]), glm::vec3(m[1])), 0.0f);
  m[1] = glm::vec4(glm::cross(glm::vec3(m[2]), glm::vec3(m[0])), 0.0f);
  m[3] = glm::vec4(glm::vec3(frame[3]) - roundLetterOffset(ch) * pose.scale, 1.0f);

  m = glm::scale(m, glm::vec3(pose.creditScale * pose.scale));
  m = glm::rotate(m, kQuarterTurn, glm::vec3(1.0f, 0.0f, 0.0f));
  return glm::translate(m, -glyphBounds[ch - 'a'].center());
}

// The frame's values, read in the order the scene has always read them.
CreditsPose readPose(float noiseTime, float* alpha) {
  const Script& s = *creditsScript;
  CreditsPose pose;
  pose.noiseTime = noiseTime;
  *alpha = scriptNumber(s, "creditAlpha");
  pose.creditScale = scriptNumber(s, "creditScale");
  pose.loftRadius = creditsParams->get("loftRadius");
  pose.creditIndex = scriptNumber(s, "creditIndex");
  pose.creditNt = scriptNumber(s, "creditNt");
  pose.tentacleOrigin = scriptFloat3(s, "tentacleOrigin");
  pose.creditSpacing = scriptNumber(s, "creditSpacing");
  pose.scale = creditsParams->get("scale");
  pose.slimeNoiseAmp = creditsParams->get("slimeNoiseAmp");
  pose.slimeNoiseFreq = creditsParams->get("slimeNoiseFreq");
  pose.tentacleLength = scriptNumber(s, "tentacleLength");
  pose.loftCtrl = kit::saturatingInt(creditsParams->get("loftCtrl"));
  pose.loftSubd = kit::saturatingInt(creditsParams->get("loftSubd"));
  return pose;
}

void setCameraUniforms() {
  creditsShader.uniform("ViewProjection",
                        creditsCamera.getProjectionMatrix() * creditsCamera.getModelViewMatrix());
  creditsShader.uniform("CameraPosition", creditsCamera.getEyePoint());
}

}  // namespace

const char* creditName(float creditIndex) {
  // An index outside the table shows its nearest name rather than reading past it.
  const int index = std::clamp(kit::saturatingInt(creditIndex), 0, kCreditNameCount - 1);
  return creditNames[index];
}

std::uint32_t creditSeed(float creditIndex) {
  // Unsigned, so that an index far outside the table wraps like 32-bit integers do.
  return std::uint32_t(kit::saturatingInt(creditIndex)) * 13u + 2346234u;
}

glm::vec3 roundLetterOffset(char ch) {
  if (ch != 'o' && ch != 'c' && ch != 'g') return glm::vec3(0.0f);
  const kit::AxisAlignedBox& b = glyphBounds[ch - 'a'];
  return glm::vec3((b.max.x - b.min.x) * 0.25f + b.min.x - (b.min.x + b.max.x) * 0.5f, 0.0f, 0.0f);
}

const SplineTube& tentacleTube(int tube) {
  return tentacleTubes[tube];
}
const kit::TriMesh& tentacleMesh(int tube) {
  return tentacleMeshes[tube];
}

void poseCredits(const char* name, const CreditsPose& pose, std::vector<CreditsLetter>& letters) {
  letters.clear();
  frameTubes = 0;
  const int m = std::min(pose.loftCtrl, kMaxLoftCtrl);
  const int segments = std::min(pose.loftSubd, kMaxLoftSubd);
  if (m < 2 || segments < 3 || !creditsPerlin) return;
  const int n = std::min(int(std::strlen(name)), kMaxCharacters);

  std::vector<glm::vec3>& profile = tubeProfile;
  buildCircleProfile(profile, std::clamp(pose.loftRadius, -kMaxLoftRadius, kMaxLoftRadius));
  // The same seed every frame: a name keeps its twist from start to end.
  kit::Rand rand(creditSeed(pose.creditIndex));
  auto draw = [&rand] { return float(double(rand.nextUint()) * (1.0 / 4294967296.0)); };

  // Each character's slot: its letter's width, then the spacing. A letter hangs from the middle
  // of its slot, so the gaps between letters of different widths come out even.
  float middles[kMaxCharacters];
  float x = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float width = isGlyph(name[k]) ? glyphBounds[name[k] - 'a'].size().x : 0.0f;
    middles[k] = x + width / 2.0f;
    x += width + pose.creditSpacing;
  }
  const float halfWidth = x / 2.0f;

  std::vector<glm::vec3>& controls = tubeControls;
  controls.resize(std::size_t(m));
  for (int k = 0; k < n; ++k) {
    const float angle1 = draw() * 2.0f * kPi - kPi;
    const float angle2 = draw() * 2.0f * kTwoPi - kTwoPi;
    const char ch = name[k];
    const glm::vec3 base((middles[k] - halfWidth + roundLetterOffset(ch).x) * pose.scale, 0.0f,
                         0.0f);
    for (int j = 0; j < 3; ++j) {
      const int t = 3 * k + j;
      tentacleControls(controls, base, t, angle1, angle2, pose);
      SplineTube& tube = tentacleTubes[t];
      tube.profile = profile;
      tube.spline.reset(controls, 3, false, true);
      tube.segments = segments;
      tube.sampleSpline();
      tube.buildFrames();
      tube.buildMesh(tentacleMeshes[t]);
      kit::recalculateNormals(tentacleMeshes[t]);
    }
    if (isGlyph(ch))
      letters.push_back({ch - 'a', letterWorld(tentacleTubes[3 * k].frames[0], ch, pose)});
  }
  frameTubes = 3 * n;
}

void setupCredits() {
  creditsParams = new ParamSet("fxCredits.params");
  creditsScript = new Script("fxCredits.s", creditsParams);
  creditsPerlin = new kit::Perlin(4, kPerlinSeed);
  creditsEnvMap = getHdrCubeMap();
  creditsShader = loadShader("credits.vert", "credits.frag", "");
  for (int i = 0; i < kGlyphs; ++i) {
    char name[8];
    std::snprintf(name, sizeof(name), "f_%c", 'a' + i);
    kit::TriMesh mesh;
    loadMesh(name, mesh);
    glyphMeshes[i] = new kit::gl::VboMesh(mesh);
    glyphBounds[i] = kit::calcBoundingBox(mesh);
  }
}

void shutdownCredits() {
  delete creditsParams;
  creditsParams = nullptr;
  delete creditsScript;
  creditsScript = nullptr;
  for (kit::gl::VboMesh*& mesh : glyphMeshes) {
    delete mesh;
    mesh = nullptr;
  }
  creditsShader = kit::gl::GlslProg();
  delete creditsPerlin;
  creditsPerlin = nullptr;
}

void drawCredits(float a, float b, int c, int d) {
  if (!creditsScript) return;
  updateEffectScript(*creditsScript, a, b, c, d);
  setEffectCamera(*creditsScript, creditsCamera);
  setEffectDepthOfField(*creditsScript, creditsCamera);

  float alpha = 0.0f;
  const CreditsPose pose = readPose(b, &alpha);
  poseCredits(creditName(pose.creditIndex), pose, frameLetters);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);

  // The tentacles: no mirror reflection of their own, darkening toward their root.
  creditsEnvMap->bind();
  creditsShader.bind();
  creditsShader.uniform("World", glm::mat4(1.0f));
  setCameraUniforms();
  creditsShader.uniform("Reflectance", 0.0f);
  creditsShader.uniform("Alpha", alpha);
  creditsShader.uniform("Origin", pose.tentacleOrigin);
  // The tubes' first frames are left-handed, so their outside faces wind clockwise.
  for (int t = 0; t < frameTubes; ++t) {
    glFrontFace(GL_CW);
    kit::gl::draw(tentacleMeshes[t]);
    glFrontFace(GL_CCW);
  }
  CubeMap::unbind();
  kit::gl::GlslProg::unbind();

  creditsEnvMap->bind();
  creditsShader.bind();
  setCameraUniforms();
  creditsShader.uniform("Reflectance", creditsParams->get("reflectance"));
  creditsShader.uniform("Alpha", alpha);
  for (const CreditsLetter& letter : frameLetters) {
    creditsShader.uniform("World", letter.world);
    kit::gl::draw(*glyphMeshes[letter.glyph]);
  }
  CubeMap::unbind();
  kit::gl::GlslProg::unbind();

  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}
