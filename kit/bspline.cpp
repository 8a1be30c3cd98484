// The kit's B-spline: knot vectors for the clamped, uniform and closed forms and de Boor's
// evaluation of the curve and of its derivative curve. Relies on glm only.
#include "kit/bspline.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// de Boor's algorithm: the point at u of the degree-p curve over `controls` whose knots start at
// `knots`, in the span [knots[k], knots[k + 1]).
glm::vec3 deBoor(const glm::vec3* controls, const float* knots, int p, int k, float u) {
  glm::vec3 d[8];
  for (int j = 0; j <= p; ++j) d[j] = controls[j + k - p];
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      const float left = knots[j + k - p];
      const float alpha = (u - left) / (knots[j + 1 + k - r] - left);
      d[j] = (1.0f - alpha) * d[j - 1] + alpha * d[j];
    }
  }
  return d[p];
}

}  // namespace

BSpline3f::BSpline3f(const std::vector<glm::vec3>& points, int degree, bool loop, bool open) {
  reset(points, degree, loop, open);
}

void BSpline3f::reset(const std::vector<glm::vec3>& points, int degree, bool loop, bool open) {
  points_ = points;
  loop_ = loop;
  open_ = open && !loop;
  degree_ = 0;
  controls_.clear();
  knots_.clear();
  derivatives_.clear();
  const int n = static_cast<int>(points.size());
  if (n == 0) return;
  const int p = std::clamp(degree, 1, kMaxDegree);

  controls_ = points;
  if (loop_) {
    // A closed curve wraps p points around, and its uniform knots make it periodic. Half of them
    // go in front so that t = 0 lies next to the first point, as it does on an open curve.
    degree_ = p;
    const int before = p / 2;
    controls_.clear();
    for (int i = -before; i < n + p - before; ++i) controls_.push_back(points[((i % n) + n) % n]);
    for (int i = 0; i <= static_cast<int>(controls_.size()) + p; ++i) knots_.push_back(float(i));
  } else {
    degree_ = std::min(p, n - 1);
    if (open_) {
      // degree + 1 equal knots at each end pull the curve onto the end points.
      const int interior = n - degree_;
      knots_.assign(degree_ + 1, 0.0f);
      for (int i = 1; i < interior; ++i) knots_.push_back(float(i) / float(interior));
      knots_.insert(knots_.end(), degree_ + 1, 1.0f);
    } else {
      for (int i = 0; i <= n + degree_; ++i) knots_.push_back(float(i));
    }
  }

  for (int i = 0; i + 1 < static_cast<int>(controls_.size()) && degree_ > 0; ++i) {
    const float span = knots_[i + degree_ + 1] - knots_[i + 1];
    derivatives_.push_back(float(degree_) * (controls_[i + 1] - controls_[i]) / span);
  }
}

float BSpline3f::toKnotParameter(float t, int* span) const {
  const int m = static_cast<int>(controls_.size());
  const float lo = knots_[degree_], hi = knots_[m];
  if (loop_) t -= std::floor(t);
  const float u = lo + t * (hi - lo);
  const int k =
      static_cast<int>(std::upper_bound(knots_.begin(), knots_.end(), u) - knots_.begin()) - 1;
  *span = std::clamp(k, degree_, m - 1);
  return u;
}

glm::vec3 BSpline3f::getPosition(float t) const {
  if (controls_.empty()) return glm::vec3(0.0f);
  int k;
  const float u = toKnotParameter(t, &k);
  return deBoor(controls_.data(), knots_.data(), degree_, k, u);
}

// The derivative curve has one degree less and its knots lack the first one; dP/dt is dP/du times
// the length of the parameter domain.
glm::vec3 BSpline3f::getDerivative(float t) const {
  if (derivatives_.empty()) return glm::vec3(0.0f);
  int k;
  const float u = toKnotParameter(t, &k);
  const float domain = knots_[controls_.size()] - knots_[degree_];
  return domain * deBoor(derivatives_.data(), knots_.data() + 1, degree_ - 1, k - 1, u);
}

}  // namespace kit
