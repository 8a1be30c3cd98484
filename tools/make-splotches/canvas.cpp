// Distance-field shapes, layers and inking for the splotch sprites.
// Relies on glm; everything is plain float arithmetic so the images come out the same every run.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace splotch {

namespace {

// Marks "no shape here". Empty layer cells hold this value, and a polygon with fewer than three
// points returns it, so adding it changes nothing.
constexpr float kFar = 1e9f;
// How far around a shape's box its distance is kept: enough for the widest edge wobble, blur and
// pooling band of any ink.
constexpr float kMargin = 0.05f;

// Integer hash of a lattice cell; unsigned multiplication wraps, so negative coordinates hash as
// well.
std::uint32_t hash(int x, int y) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float lattice(int x, int y) {
  // The low 16 bits map linearly onto [-1, 1]: 0 gives -1 and 65535 gives +1.
  return float(hash(x, y) & 0xffffu) / 32767.5f - 1.0f;
}

// Smoothstep weight with zero slope at 0 and 1, so the noise has no creases at cell borders.
float fade(float t) {
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// Value noise: the four corner values of the cell are mixed bilinearly with faded weights. floor
// is taken before the int conversion so that negative coordinates fall in the right cell.
float noise(vec2 p) {
  const float fx = std::floor(p.x), fy = std::floor(p.y);
  const int x = int(fx), y = int(fy);
  const float tx = fade(p.x - fx), ty = fade(p.y - fy);
  const float a = lattice(x, y), b = lattice(x + 1, y);
  const float c = lattice(x, y + 1), d = lattice(x + 1, y + 1);
  return glm::mix(glm::mix(a, b, tx), glm::mix(c, d, tx), ty);
}

// Each octave halves the amplitude and maps p through a scaled rotation (about ×1.99) plus an
// offset, so successive octaves do not share lattice points. Dividing by `norm` keeps the result
// in [-1, 1]; for example, three octaves give a norm of 0.875. At least one octave is needed,
// since `norm` is the divisor.
float fbm(vec2 p, int octaves) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * noise(p);
    norm += amp;
    p = vec2(p.x * 1.97f - p.y * 0.31f + 17.3f, p.y * 1.97f + p.x * 0.31f - 5.1f);
    amp *= 0.5f;
  }
  return sum / norm;
}

// Counter-clockwise rotation in these y-up coordinates.
vec2 rotate(vec2 v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

vec2 fromAngle(float angle) {
  return {std::cos(angle), std::sin(angle)};
}

// Approximate signed distance: q is taken into the ellipse's own frame. At the exact centre k1 is
// zero, so the result is minus the smaller radius instead of a division by zero.
float Ellipse::dist(vec2 p) const {
  const vec2 q = rotate(p - c, -angle);
  const float k0 = glm::length(q / radii);
  const float k1 = glm::length(q / (radii * radii));
  if (k1 < 1e-9f) return -std::min(radii.x, radii.y);
  return k0 * (k0 - 1.0f) / k1;
}

// Uses the larger radius on both axes, so the box covers the ellipse at any angle.
Box Ellipse::bounds() const {
  const float r = std::max(radii.x, radii.y);
  return {c - r, c + r};
}

float Taper::dist(vec2 p) const {
  const vec2 pa = p - a, ba = b - a;
  const float len2 = glm::dot(ba, ba);
  // h is the clamped projection of p onto the segment, and the radius is interpolated by the same
  // h. A zero-length segment behaves as a circle of radius ra.
  const float h = len2 > 0.0f ? glm::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(pa - ba * h) - glm::mix(ra, rb, h);
}

Box Taper::bounds() const {
  const float r = std::max(ra, rb);
  return {glm::min(a, b) - r, glm::max(a, b) + r};
}

float Polygon::dist(vec2 p) const {
  const std::size_t n = points.size();
  if (n < 3) return kFar;
  // Tracks the squared distance to the nearest edge and takes one square root at the end.
  float d = glm::dot(p - points[0], p - points[0]);
  float sign = 1.0f;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const vec2 e = points[j] - points[i], w = p - points[i];
    const float len2 = glm::dot(e, e);
    const vec2 b = w - e * (len2 > 0.0f ? glm::clamp(glm::dot(w, e) / len2, 0.0f, 1.0f) : 0.0f);
    d = std::min(d, glm::dot(b, b));
    // Crossing test: when p's horizontal line meets edge j→i on the counting side, the sign flips.
    // An odd number of flips leaves p inside, with a negative distance.
    const bool c1 = p.y >= points[i].y, c2 = p.y<points[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}

Box Polygon::bounds() const {
  // Starts inverted so the first point sets both corners.
  Box box{vec2(kFar), vec2(-kFar)};
  for (vec2 p : points) box.lo = glm::min(box.lo, p), box.hi = glm::max(box.hi, p);
  return box;
}

// Catmull-Rom spans, with the first and last points repeated as outer control points. Each span
// emits `steps` samples from t = 0, and the last point is appended once. For example, 4 points
// with steps 8 give 3·8 + 1 = 25 points. Fewer than two points are returned unchanged.
std::vector<vec2> smoothCurve(const std::vector<vec2>& points, int steps) {
  std::vector<vec2> out;
  const int n = int(points.size());
  if (n < 2) return points;
  for (int i = 0; i + 1 < n; ++i) {
    const vec2 p0 = points[std::max(i - 1, 0)], p1 = points[i], p2 = points[i + 1];
    const vec2 p3 = points[std::min(i + 2, n - 1)];
    for (int s = 0; s < steps; ++s) {
      const float t = float(s) / float(steps), t2 = t * t, t3 = t2 * t;
      out.push_back(0.5f *
                    (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                     (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3));
    }
  }
  out.push_back(points.back());
  return out;
}

Polygon ribbon(const std::vector<vec2>& spine, const std::function<float(float)>& halfWidth) {
  Polygon poly;
  const int n = int(spine.size());
  if (n < 2) return poly;
  std::vector<vec2> left, right;
  for (int i = 0; i < n; ++i) {
    // The tangent comes from the neighbouring points, one-sided at the ends. The normal is that
    // tangent turned left, and the left side is emitted forwards and the right side backwards, so
    // the outline closes.
    const vec2 dir = glm::normalize(spine[std::min(i + 1, n - 1)] - spine[std::max(i - 1, 0)]);
    const vec2 normal(-dir.y, dir.x);
    const float w = halfWidth(float(i) / float(n - 1));
    left.push_back(spine[i] + normal * w);
    right.push_back(spine[i] - normal * w);
  }
  poly.points = left;
  poly.points.insert(poly.points.end(), right.rbegin(), right.rend());
  return poly;
}

// Every cell starts at kFar, meaning empty.
Layer::Layer(int size) : size_(size), dist_(std::size_t(size) * size, kFar) {}

void Layer::stroke(const std::vector<vec2>& points, const std::function<float(float)>& radius,
                   bool cutting) {
  const int n = int(points.size());
  for (int i = 0; i + 1 < n; ++i) {
    // One Taper per consecutive pair, with radius sampled at i/(n-1) and (i+1)/(n-1). Neighbouring
    // tapers share their joint radius, so the union has no seams. Fewer than two points draw
    // nothing.
    const Taper t{points[i], points[i + 1], radius(float(i) / float(n - 1)),
                  radius(float(i + 1) / float(n - 1))};
    if (cutting)
      cut(t);
    else
      add(t);
  }
}

// Converts the box from canvas units to a pixel range widened by kMargin and clamped to the image.
// Row 0 is the top (y = 1). Cells outside this range keep their old distance, so values beyond
// kMargin are not exact, which is why paint skips them.
void Layer::visit(Box box, const std::function<void(vec2, float&)>& fn) {
  const float half = 0.5f * float(size_);
  const int x0 = std::max(0, int(std::floor((box.lo.x - kMargin + 1.0f) * half)));
  const int x1 = std::min(size_ - 1, int(std::ceil((box.hi.x + kMargin + 1.0f) * half)));
  const int y0 = std::max(0, int(std::floor((1.0f - box.hi.y - kMargin) * half)));
  const int y1 = std::min(size_ - 1, int(std::ceil((1.0f - box.lo.y + kMargin) * half)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Pixel centres sit at +0.5. For example, with size 256, column 0 maps to x = -0.996.
      const vec2 p((float(x) + 0.5f) / half - 1.0f, 1.0f - (float(y) + 0.5f) / half);
      fn(p, dist_[std::size_t(y) * size_ + x]);
    }
}

Ink gradientInk(vec3 low, vec3 high, vec2 axis) {
  Ink ink;
  ink.shade = [=](vec2 p) {
    return glm::mix(low, high, glm::clamp(0.5f + glm::dot(p, axis), 0.0f, 1.0f));
  };
  return ink;
}

Canvas::Canvas(int size) : size_(size), px_(std::size_t(size) * size, vec3(0.0f)) {}

vec2 Canvas::point(int x, int y) const {
  const float half = 0.5f * float(size_);
  return {(float(x) + 0.5f) / half - 1.0f, 1.0f - (float(y) + 0.5f) / half};
}

void Canvas::paint(const Layer& layer, const Ink& ink) {
  // The canvas spans 2 units, so one pixel is 2 / size. Softness is kept at half a pixel or more.
  const float pixel = 2.0f / float(size_);
  const float soft = std::max(ink.soft, 0.5f) * pixel;
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) {
      const std::size_t i = std::size_t(y) * size_ + x;
      float d = layer.at(int(i));
      if (d > kMargin) continue;
      const vec2 p = point(x, y);
      // The wobble shifts the distance by fractal noise, so the inked edge wanders by up to
      // ±wobble.
      if (ink.wobble > 0.0f) d += ink.wobble * fbm(p * ink.wobbleFreq, 3);
      // Coverage goes from 0 at d = +soft to 1 at d = -soft, then is scaled by opacity.
      const float cover = glm::smoothstep(soft, -soft, d) * ink.opacity;
      if (cover <= 0.0f) continue;
      vec3 colour = ink.shade ? ink.shade(p) : ink.colour;
      const float inside = std::max(-d, 0.0f) / ink.poolWidth;
      // Brightens a band just inside the edge. With pool 0.35 the colour is ×1.35 at the edge and
      // about ×1.13 one poolWidth deep.
      colour *= 1.0f + ink.pool * std::exp(-inside * inside);
      colour *= 1.0f - ink.grain * (0.5f + 0.5f * fbm(p * 38.0f + vec2(3.7f, 1.3f), 3));
      // Blends over what earlier paints left by coverage, so later layers sit on top.
      px_[i] = glm::mix(px_[i], colour, cover);
    }
}

void Canvas::glow(vec2 c, float r, vec3 colour) {
  const float half = 0.5f * float(size_);
  // Stops at three radii, where exp(-9) ≈ 1.2e-4 of the colour remains.
  const float reach = 3.0f * r;
  const int x0 = std::max(0, int((c.x - reach + 1.0f) * half));
  const int x1 = std::min(size_ - 1, int((c.x + reach + 1.0f) * half) + 1);
  const int y0 = std::max(0, int((1.0f - c.y - reach) * half));
  const int y1 = std::min(size_ - 1, int((1.0f - c.y + reach) * half) + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const vec2 d = (point(x, y) - c) / r;
      px_[std::size_t(y) * size_ + x] += colour * std::exp(-glm::dot(d, d));
    }
}

void Canvas::addField(const std::function<vec3(vec2)>& field) {
  // Adds to the existing pixels, so fields and glows accumulate and can exceed 1 before finish.
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) px_[std::size_t(y) * size_ + x] += field(point(x, y));
}

namespace {

// One pass of a box blur along rows (stride 1) or columns (stride size).
void boxBlur(std::vector<vec3>& img, int size, int radius, bool rows) {
  // Results go to a separate line buffer so the running sum never reads values already blurred in
  // this pass.
  std::vector<vec3> line(size);
  for (int k = 0; k < size; ++k) {
    auto at = [&](int j) -> vec3& {
      return rows ? img[std::size_t(k) * size + j] : img[std::size_t(j) * size + k];
    };
    vec3 sum(0.0f);
    // The window is 2·radius + 1 pixels, and indices past either end repeat the edge pixel.
    for (int j = -radius; j <= radius; ++j) sum += at(std::clamp(j, 0, size - 1));
    for (int j = 0; j < size; ++j) {
      line[j] = sum / float(2 * radius + 1);
      // Slides the window: the pixel entering on the right is added and the one leaving on the
      // left is subtracted.
      sum += at(std::min(j + radius + 1, size - 1)) - at(std::max(j - radius, 0));
    }
    for (int j = 0; j < size; ++j) at(j) = line[j];
  }
}

// Negative values become 0 and values up to 0.8 pass through unchanged. Above that, the curve
// approaches 1 with slope 1 at the knee. For example, 1.0 gives 0.8 + 0.2·(1 - e^-1) ≈ 0.926.
float softClip(float v) {
  constexpr float knee = 0.8f;
  if (v <= knee) return std::max(v, 0.0f);
  return knee + (1.0f - knee) * (1.0f - std::exp(-(v - knee) / (1.0f - knee)));
}

}  // namespace

std::vector<std::uint8_t> Canvas::finish(std::uint32_t seed) const {
  std::vector<vec3> bleed = px_;
  // Three horizontal and vertical box passes give a roughly Gaussian blur, with a radius of
  // size/128 and at least 1. For example, size 512 gives radius 4.
  const int radius = std::max(1, size_ / 128);
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(bleed, size_, radius, true);
    boxBlur(bleed, size_, radius, false);
  }
  std::vector<std::uint8_t> out(std::size_t(size_) * size_ * 3);
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) {
      const std::size_t i = std::size_t(y) * size_ + x;
      // Fades everything between distance 0.86 and 0.99 from the centre, so the corners go black.
      const float rim = 1.0f - glm::smoothstep(0.86f, 0.99f, glm::length(point(x, y)));
      const vec3 c = (px_[i] + 0.22f * bleed[i]) * rim;
      // The seed shifts the hash's x input, giving each seed its own dither pattern of ±0.5 of an
      // 8-bit step.
      const float dither = float(hash(x + int(seed) * 7919, y) & 0xffu) / 255.0f - 0.5f;
      for (int k = 0; k < 3; ++k)
        out[i * 3 + k] = std::uint8_t(std::clamp(softClip(c[k]) * 255.0f + dither, 0.0f, 255.0f));
    }
  return out;
}

}  // namespace splotch
