// The kit's cameras: a perspective and an orthographic camera, each a view (eye, orientation) and
// a projection, with matrices as glm stores them (column-major) ready for GL and the shaders.
//
//   kit::CameraPersp cam;                          // eye (0, 0, 5) looking at the origin
//   cam.setPerspective(60.0f, 16.0f / 9.0f, 1.0f, 1000.0f);   // vertical fov in degrees
//   cam.lookAt(eye, target, up);                   // up defaults to the world up (0, 1, 0)
//   glm::mat4 vp = cam.getProjectionMatrix() * cam.getModelViewMatrix();
//
//   kit::CameraOrtho light(-r, r, -r, r, 5.0f, 300.0f);
//   light.lookAt(eye, glm::vec3(0.0f));
//
// Both derive from kit::Camera, which holds the view; code that draws with either kind takes a
// `const kit::Camera&`. The model-view matrix is the world-to-eye transform. A lookAt whose target
// is the eye keeps the current view direction, and an up vector along the view direction is
// swapped for another perpendicular one, so the matrices stay finite for any input.
#pragma once

#include <glm/glm.hpp>

namespace kit {

class Camera {
 public:
  // Places the eye and turns the camera towards target, with up as the rough upward direction.
  void lookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up);
  void lookAt(const glm::vec3& eye, const glm::vec3& target) { lookAt(eye, target, worldUp_); }
  // Keeps the eye and turns towards target.
  void lookAt(const glm::vec3& target) { lookAt(eye_, target, worldUp_); }
  // Moves the eye and keeps the view direction.
  void setEyePoint(const glm::vec3& eye);
  void setWorldUp(const glm::vec3& up) { worldUp_ = up; }

  const glm::vec3& getEyePoint() const { return eye_; }
  const glm::vec3& getViewDirection() const { return viewDirection_; }
  const glm::vec3& getWorldUp() const { return worldUp_; }
  float getNearClip() const { return near_; }
  float getFarClip() const { return far_; }

  const glm::mat4& getProjectionMatrix() const { return projection_; }
  const glm::mat4& getModelViewMatrix() const { return modelView_; }
  glm::mat4 getInverseModelViewMatrix() const { return glm::inverse(modelView_); }

 protected:
  Camera(float nearClip, float farClip) : near_(nearClip), far_(farClip) { updateModelView(); }
  void updateModelView();

  glm::vec3 eye_{0.0f, 0.0f, 5.0f};
  glm::vec3 viewDirection_{0.0f, 0.0f, -1.0f};
  glm::vec3 worldUp_{0.0f, 1.0f, 0.0f};
  float near_;
  float far_;
  glm::mat4 projection_{1.0f};
  glm::mat4 modelView_{1.0f};
};

class CameraPersp : public Camera {
 public:
  // A 35 degree view at aspect 16:9, near 0.1 and far 1000.
  CameraPersp();

  void setPerspective(float verticalFovDegrees, float aspect, float nearClip, float farClip);
  void setFov(float verticalFovDegrees);
  void setAspectRatio(float aspect);
  void setNearClip(float nearClip);
  void setFarClip(float farClip);

  float getFov() const { return fov_; }
  float getAspectRatio() const { return aspect_; }

 private:
  void updateProjection();

  float fov_ = 35.0f;
  float aspect_ = 16.0f / 9.0f;
};

class CameraOrtho : public Camera {
 public:
  // The box from -1 to 1 on every axis.
  CameraOrtho();
  CameraOrtho(float left, float right, float bottom, float top, float nearClip, float farClip);

  void setOrtho(float left, float right, float bottom, float top, float nearClip, float farClip);

  float getLeft() const { return left_; }
  float getRight() const { return right_; }
  float getBottom() const { return bottom_; }
  float getTop() const { return top_; }

 private:
  float left_ = -1.0f;
  float right_ = 1.0f;
  float bottom_ = -1.0f;
  float top_ = 1.0f;
};

}  // namespace kit
