// The kit's cameras: matrices against glm's own lookAt, perspective and ortho, field-of-view
// changes, and finite matrices for degenerate views.
#include "kit/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace {

void expectMatrixNear(const glm::mat4& a, const glm::mat4& b, float tolerance) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << c << "," << r;
}

bool allFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

}  // namespace

TEST(CameraTest, PerspectiveMatchesGlm) {
  struct Case {
    glm::vec3 eye, target, up;
    float fov, aspect, nearClip, farClip;
  };
  const Case cases[] = {{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 60, 16.0f / 9.0f, 1, 1000},
                        {{10, -3, 7}, {1, 2, -4}, {0, 0, 1}, 35, 1.25f, 0.1f, 300},
                        {{-40, 80, 2}, {0, 0, 0}, {0.3f, 1, 0}, 90, 2.0f, 5, 5000}};
  for (const Case& c : cases) {
    kit::CameraPersp cam;
    cam.setPerspective(c.fov, c.aspect, c.nearClip, c.farClip);
    cam.lookAt(c.eye, c.target, c.up);
    expectMatrixNear(cam.getModelViewMatrix(), glm::lookAt(c.eye, c.target, c.up), 1e-5f);
    expectMatrixNear(cam.getProjectionMatrix(),
                     glm::perspective(glm::radians(c.fov), c.aspect, c.nearClip, c.farClip), 1e-5f);
    EXPECT_EQ(cam.getEyePoint(), c.eye);
    EXPECT_EQ(cam.getNearClip(), c.nearClip);
    EXPECT_EQ(cam.getFarClip(), c.farClip);
    EXPECT_FLOAT_EQ(cam.getAspectRatio(), c.aspect);
  }
}

TEST(CameraTest, SetFovKeepsTheOtherSettings) {
  kit::CameraPersp cam;
  cam.setPerspective(60, 1.5f, 2, 200);
  cam.setFov(20);
  EXPECT_EQ(cam.getFov(), 20.0f);
  expectMatrixNear(cam.getProjectionMatrix(),
                   glm::perspective(glm::radians(20.0f), 1.5f, 2.0f, 200.0f), 1e-5f);
}

TEST(CameraTest, OrthoMatchesGlm) {
  kit::CameraOrtho light(-900, 900, -250, 250, 10, 10000);
  light.lookAt({0, 1000, 0}, {0, 0, 0}, {0, 0, 1});
  expectMatrixNear(light.getProjectionMatrix(),
                   glm::ortho(-900.0f, 900.0f, -250.0f, 250.0f, 10.0f, 10000.0f), 1e-7f);
  expectMatrixNear(light.getModelViewMatrix(),
                   glm::lookAt(glm::vec3(0, 1000, 0), glm::vec3(0), glm::vec3(0, 0, 1)), 1e-5f);
  // Without an up vector the world up (0, 1, 0) is used.
  kit::CameraOrtho other(-1, 1, -1, 1, 5, 300);
  other.lookAt({3, 4, 5}, {0, 0, 0});
  expectMatrixNear(other.getModelViewMatrix(),
                   glm::lookAt(glm::vec3(3, 4, 5), glm::vec3(0), glm::vec3(0, 1, 0)), 1e-5f);
}

// Scripts that have not set their globals yet give a camera at the origin looking at the origin,
// and a straight-down light has its up along the view: the matrices must stay usable.
TEST(CameraTest, DegenerateViewsStayFinite) {
  kit::CameraPersp cam;
  cam.lookAt({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(allFinite(cam.getModelViewMatrix()));
  cam.lookAt({0, 10, 0}, {0, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(allFinite(cam.getModelViewMatrix()));
  // The eye still maps to the origin of eye space, looking down -z.
  const glm::vec4 eye = cam.getModelViewMatrix() * glm::vec4(0, 10, 0, 1);
  EXPECT_NEAR(glm::length(glm::vec3(eye)), 0.0f, 1e-5f);
  const glm::vec4 target = cam.getModelViewMatrix() * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(target.z, -10.0f, 1e-5f);
  cam.setPerspective(0, 0, 0, 0);  // no crash, whatever the matrix holds
}
