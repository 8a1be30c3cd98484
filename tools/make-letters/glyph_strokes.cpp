// The strokes of the 26 lower-case letters: a geometric monoline sans of circles, arches and
// straight lines, so that the name stays legible at a distance. Relies only on <cmath>.
#include "glyph_strokes.h"

#include <cmath>

namespace {

constexpr double kX = 0.56;      // x-height
constexpr double kAsc = 0.93;    // ascender
constexpr double kDesc = -0.30;  // descender
constexpr double kPi = 3.14159265358979323846;
constexpr int kStepsPerTurn = 96;

Stroke line(double u0, double v0, double u1, double v1) {
  return {{u0, v0}, {u1, v1}};
}

Stroke dot(double u, double v) {
  return {{u, v}};
}

Stroke polyline(std::initializer_list<Point2> points) {
  return Stroke(points);
}

// An elliptic arc from angle a0 to a1 in degrees (counter-clockwise from +u when a1 > a0).
Stroke arc(double cu, double cv, double ru, double rv, double a0, double a1) {
  const int steps = std::max(2, int(std::ceil(std::fabs(a1 - a0) / 360.0 * kStepsPerTurn)));
  Stroke s;
  for (int i = 0; i <= steps; ++i) {
    const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
    s.push_back({cu + ru * std::cos(a), cv + rv * std::sin(a)});
  }
  return s;
}

// Appends `tail` to `head`, dropping a first point that repeats head's last.
Stroke join(Stroke head, const Stroke& tail) {
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (i == 0 && !head.empty() &&
        std::hypot(head.back().u - tail[0].u, head.back().v - tail[0].v) < 1e-9)
      continue;
    head.push_back(tail[i]);
  }
  return head;
}

// The x-height bowl shared by a, b, d, g, p and q.
Stroke bowl() {
  return arc(0.26, kX / 2, 0.26, kX / 2, 0, 360);
}

// An arch from a stem at u0 over to a leg at u0 + 2r, the leg running down to the baseline.
Stroke arch(double u0, double r) {
  return join(arc(u0 + r, kX - r, r, r, 180, 0), line(u0 + 2 * r, kX - r, u0 + 2 * r, 0));
}

}  // namespace

std::vector<Stroke> glyphStrokes(char letter) {
  switch (letter) {
    case 'a':
      return {bowl(), line(0.52, 0, 0.52, kX)};
    case 'b':
      return {bowl(), line(0, 0, 0, kAsc)};
    case 'c':
      return {arc(0.27, kX / 2, 0.27, kX / 2, 42, 318)};
    case 'd':
      return {bowl(), line(0.52, 0, 0.52, kAsc)};
    case 'e':
      return {join(line(0.01, kX / 2, 0.53, kX / 2), arc(0.27, kX / 2, 0.26, kX / 2, 0, 322))};
    case 'f':
      return {join(line(0.13, 0, 0.13, 0.74), arc(0.32, 0.74, 0.19, 0.19, 180, 55)),
              line(-0.02, kX, 0.34, kX)};
    case 'g':
      return {bowl(), join(line(0.52, kX, 0.52, -0.08), arc(0.28, -0.08, 0.24, 0.22, 0, -155))};
    case 'h':
      return {line(0, 0, 0, kAsc), arch(0, 0.25)};
    case 'i':
      return {line(0, 0, 0, kX), dot(0, 0.79)};
    case 'j':
      return {join(line(0.2, kX, 0.2, -0.1), arc(0.02, -0.1, 0.18, 0.2, 0, -150)), dot(0.2, 0.79)};
    case 'k':
      return {line(0, 0, 0, kAsc), line(0.44, kX, 0.03, 0.2), line(0.16, 0.31, 0.47, 0)};
    case 'l':
      return {line(0, 0, 0, kAsc)};
    case 'm':
      return {line(0, 0, 0, kX), arch(0, 0.2), arch(0.4, 0.2)};
    case 'n':
      return {line(0, 0, 0, kX), arch(0, 0.25)};
    case 'o':
      return {arc(0.28, kX / 2, 0.28, kX / 2, 0, 360)};
    case 'p':
      return {bowl(), line(0, kX, 0, kDesc)};
    case 'q':
      return {bowl(), line(0.52, kX, 0.52, kDesc)};
    case 'r':
      return {line(0, 0, 0, kX), arc(0.25, kX - 0.25, 0.25, 0.25, 180, 68)};
    case 's':
      return {join(arc(0.22, 0.42, 0.19, 0.14, 25, 270), arc(0.22, 0.14, 0.21, 0.14, 90, -155))};
    case 't':
      return {join(line(0.12, 0.8, 0.12, 0.15), arc(0.29, 0.15, 0.17, 0.15, 180, 300)),
              line(-0.02, kX, 0.36, kX)};
    case 'u':
      return {join(line(0, kX, 0, 0.25), arc(0.25, 0.25, 0.25, 0.25, 180, 360)),
              line(0.5, kX, 0.5, 0)};
    case 'v':
      return {polyline({{0, kX}, {0.26, 0}, {0.52, kX}})};
    case 'w':
      return {polyline({{0, kX}, {0.2, 0}, {0.4, 0.48}, {0.6, 0}, {0.8, kX}})};
    case 'x':
      return {line(0, kX, 0.5, 0), line(0, 0, 0.5, kX)};
    case 'y':
      return {line(0, kX, 0.26, 0), line(0.52, kX, 0.12, kDesc)};
    case 'z':
      return {polyline({{0, kX}, {0.48, kX}, {0, 0}, {0.5, 0}})};
    default:
      return {};
  }
}
