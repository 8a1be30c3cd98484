// The kit's B-spline of 3-float points: a uniform curve of a given degree (the show uses cubics)
// over a list of control points, with its position and first derivative at t in [0, 1].
//
//   kit::BSpline3f open(points, 3, false, true);   // clamped: from points.front() to points.back()
//   kit::BSpline3f ring(points, 3, true, false);    // closed: t = 0 and t = 1 meet smoothly
//   glm::vec3 p = open.getPosition(0.5f), d = open.getDerivative(0.5f);   // d is dP/dt
//
// Flags: loop closes the curve over all points (open is then ignored); open clamps the ends so the
// curve starts at the first point and ends at the last; neither gives the plain uniform curve,
// which starts and ends near its second and second-to-last points. A closed curve wraps t beyond
// [0, 1]; the others continue their end spans. With fewer points than the degree needs, the
// degree drops to the number of points minus one; one point gives that point, none the origin.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

namespace kit {

class BSpline3f {
 public:
  BSpline3f() = default;
  BSpline3f(const std::vector<glm::vec3>& points, int degree, bool loop, bool open);
  // Makes this the curve the constructor would make, keeping the storage it already has (a
  // curve rebuilt every frame allocates nothing once its size has been seen).
  void reset(const std::vector<glm::vec3>& points, int degree, bool loop, bool open);

  glm::vec3 getPosition(float t) const;
  glm::vec3 getDerivative(float t) const;

  int getDegree() const { return degree_; }
  bool isLoop() const { return loop_; }
  bool isOpen() const { return open_; }
  // The control points as given (a closed curve's repeated points not included).
  const std::vector<glm::vec3>& getControlPoints() const { return points_; }

 private:
  static constexpr int kMaxDegree = 7;

  // The curve parameter u for t, and the knot span [knots_[k], knots_[k + 1]) that holds it.
  float toKnotParameter(float t, int* span) const;

  std::vector<glm::vec3> points_;
  std::vector<glm::vec3> controls_;     // points_, plus degree_ wrapped ones when closed
  std::vector<glm::vec3> derivatives_;  // the derivative curve's controls, one degree lower
  std::vector<float> knots_;
  int degree_ = 0;
  bool loop_ = false;
  bool open_ = false;
};

}  // namespace kit
