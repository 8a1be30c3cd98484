// The kit's perspective and orthographic cameras: view and projection matrices kept up to date
// on every change. Relies on glm only.
#include "kit/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace kit {

namespace {

constexpr float kDegenerate = 1e-12f;

// A unit vector perpendicular to the unit vector `d`, for an up vector that gives no roll.
glm::vec3 anyPerpendicular(const glm::vec3& d) {
  const glm::vec3 axis =
      std::fabs(d.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
  return glm::normalize(glm::cross(glm::cross(d, axis), d));
}

}  // namespace

void Camera::lookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
  eye_ = eye;
  const glm::vec3 direction = target - eye;
  if (glm::dot(direction, direction) > kDegenerate) viewDirection_ = glm::normalize(direction);
  if (glm::dot(up, up) > kDegenerate) worldUp_ = up;
  updateModelView();
}

void Camera::setEyePoint(const glm::vec3& eye) {
  eye_ = eye;
  updateModelView();
}

// The same right-handed view that glm::lookAt builds, with the degenerate up handled.
void Camera::updateModelView() {
  const glm::vec3 f = viewDirection_;
  glm::vec3 s = glm::cross(f, worldUp_);
  if (glm::dot(s, s) <= kDegenerate * glm::dot(worldUp_, worldUp_) || !std::isfinite(s.x))
    s = glm::cross(f, anyPerpendicular(f));
  s = glm::normalize(s);
  const glm::vec3 u = glm::cross(s, f);
  glm::mat4 m(1.0f);
  m[0][0] = s.x;
  m[1][0] = s.y;
  m[2][0] = s.z;
  m[0][1] = u.x;
  m[1][1] = u.y;
  m[2][1] = u.z;
  m[0][2] = -f.x;
  m[1][2] = -f.y;
  m[2][2] = -f.z;
  m[3][0] = -glm::dot(s, eye_);
  m[3][1] = -glm::dot(u, eye_);
  m[3][2] = glm::dot(f, eye_);
  modelView_ = m;
}

CameraPersp::CameraPersp() : Camera(0.1f, 1000.0f) {
  updateProjection();
}

void CameraPersp::setPerspective(float verticalFovDegrees, float aspect, float nearClip,
                                 float farClip) {
  fov_ = verticalFovDegrees;
  aspect_ = aspect;
  near_ = nearClip;
  far_ = farClip;
  updateProjection();
}

void CameraPersp::setFov(float verticalFovDegrees) {
  fov_ = verticalFovDegrees;
  updateProjection();
}

void CameraPersp::setAspectRatio(float aspect) {
  aspect_ = aspect;
  updateProjection();
}

void CameraPersp::setNearClip(float nearClip) {
  near_ = nearClip;
  updateProjection();
}

void CameraPersp::setFarClip(float farClip) {
  far_ = farClip;
  updateProjection();
}

// glm::perspective's matrix, written out: glm asserts on a zero aspect, and a script that has not
// set its globals yet gives zeros here. Such a camera draws nothing, but the program goes on.
void CameraPersp::updateProjection() {
  const float f = 1.0f / std::tan(glm::radians(fov_) * 0.5f);
  glm::mat4 m(0.0f);
  m[0][0] = f / aspect_;
  m[1][1] = f;
  m[2][2] = -(far_ + near_) / (far_ - near_);
  m[2][3] = -1.0f;
  m[3][2] = -(2.0f * far_ * near_) / (far_ - near_);
  projection_ = m;
}

CameraOrtho::CameraOrtho() : CameraOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f) {}

CameraOrtho::CameraOrtho(float left, float right, float bottom, float top, float nearClip,
                         float farClip)
    : Camera(nearClip, farClip) {
  setOrtho(left, right, bottom, top, nearClip, farClip);
}

void CameraOrtho::setOrtho(float left, float right, float bottom, float top, float nearClip,
                           float farClip) {
  left_ = left;
  right_ = right;
  bottom_ = bottom;
  top_ = top;
  near_ = nearClip;
  far_ = farClip;
  projection_ = glm::ortho(left, right, bottom, top, nearClip, farClip);
}

}  // namespace kit
