// Ear clipping with holes: each hole joins its outer loop along a bridge to a visible vertex,
// then ears are cut from the one resulting polygon. Relies on outline.h; O(n^2) per polygon,
// which suits the few hundred points of a glyph.
#include "triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

bool same(const Point2& a, const Point2& b) {
  return a.u == b.u && a.v == b.v;
}

bool insideTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
  return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

bool insideLoop(const Point2& p, const std::vector<Point2>& pts, const std::vector<int>& loop) {
  bool in = false;
  for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const Point2& a = pts[loop[i]];
    const Point2& b = pts[loop[j]];
    if ((a.v > p.v) != (b.v > p.v) && p.u < (b.u - a.u) * (p.v - a.v) / (b.v - a.v) + a.u) in = !in;
  }
  return in;
}

// Joins `hole` into `outer` through a bridge from the hole's rightmost point to a point of the
// outer polygon that it sees (the classic ray cast to +u, refined by the reflex points in the
// way).
void bridgeHole(const std::vector<Point2>& pts, std::vector<int>& outer,
                const std::vector<int>& hole) {
  std::size_t mi = 0;
  for (std::size_t i = 1; i < hole.size(); ++i)
    if (pts[hole[i]].u > pts[hole[mi]].u) mi = i;
  const Point2 m = pts[hole[mi]];

  double bestU = 1e300;
  std::size_t hit = 0;
  bool found = false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const Point2& a = pts[outer[i]];
    const Point2& b = pts[outer[(i + 1) % outer.size()]];
    if ((a.v > m.v) == (b.v > m.v)) continue;
    const double u = a.u + (m.v - a.v) * (b.u - a.u) / (b.v - a.v);
    if (u < m.u || u >= bestU) continue;
    bestU = u;
    hit = a.u > b.u ? i : (i + 1) % outer.size();
    found = true;
  }
  if (!found) {
    std::fprintf(stderr, "make-letters: a hole lies outside its outline\n");
    return;
  }
  const Point2 ray{bestU, m.v};
  const Point2 p = pts[outer[hit]];
  // Reflex points of the outer polygon inside the triangle (m, ray, p) could hide p: take the
  // one nearest in angle to the ray instead.
  std::size_t best = hit;
  double bestTan = 1e300;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const Point2& q = pts[outer[i]];
    if (i == hit || q.u < m.u) continue;
    const Point2& prev = pts[outer[(i + outer.size() - 1) % outer.size()]];
    const Point2& next = pts[outer[(i + 1) % outer.size()]];
    if (cross(prev, q, next) > 0) continue;  // convex
    const bool in = p.v > m.v ? insideTriangle(q, m, ray, p) : insideTriangle(q, m, p, ray);
    if (!in) continue;
    const double t = std::fabs(q.v - m.v) / std::max(q.u - m.u, 1e-300);
    if (t < bestTan) bestTan = t, best = i;
  }

  std::vector<int> merged(outer.begin(), outer.begin() + best + 1);
  for (std::size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(mi + k) % hole.size()]);
  merged.push_back(outer[best]);
  merged.insert(merged.end(), outer.begin() + best + 1, outer.end());
  outer.swap(merged);
}

void clipEars(const std::vector<Point2>& pts, std::vector<int> poly,
              std::vector<std::array<int, 3>>& out) {
  while (poly.size() > 3) {
    const std::size_t n = poly.size();
    bool cut = false;
    for (std::size_t i = 0; i < n && !cut; ++i) {
      const int ia = poly[(i + n - 1) % n], ib = poly[i], ic = poly[(i + 1) % n];
      const Point2 &a = pts[ia], &b = pts[ib], &c = pts[ic];
      const double turn = cross(a, b, c);
      if (turn < 0) continue;
      bool ear = true;
      if (turn > 0) {
        for (std::size_t k = 0; k < n && ear; ++k) {
          const Point2& q = pts[poly[k]];
          if (same(q, a) || same(q, b) || same(q, c)) continue;
          ear = !insideTriangle(q, a, b, c);
        }
      }
      if (!ear) continue;
      // A straight or doubled-back corner adds no area: it is dropped without a triangle.
      if (turn > 0) out.push_back({ia, ib, ic});
      poly.erase(poly.begin() + i);
      cut = true;
    }
    if (!cut) {
      std::fprintf(stderr, "make-letters: no ear among %zu points; cutting the first\n", n);
      out.push_back({poly[n - 1], poly[0], poly[1]});
      poly.erase(poly.begin());
    }
  }
  if (poly.size() == 3 && cross(pts[poly[0]], pts[poly[1]], pts[poly[2]]) > 0)
    out.push_back({poly[0], poly[1], poly[2]});
}

}  // namespace

FaceTriangulation triangulateFace(const std::vector<Loop>& loops) {
  FaceTriangulation face;
  std::vector<std::vector<int>> outers, holes;
  std::vector<double> outerAreas;
  for (const Loop& loop : loops) {
    std::vector<int> ids;
    for (const Point2& p : loop) {
      ids.push_back(int(face.points.size()));
      face.points.push_back(p);
    }
    const double area = signedArea(loop);
    if (area > 0) {
      outers.push_back(ids);
      outerAreas.push_back(area);
    } else {
      holes.push_back(ids);
    }
  }
  // Each hole goes to the smallest outer loop around it; rightmost holes are bridged first, so
  // a later bridge may cross into an earlier one's outline but never meets an unjoined hole.
  auto maxU = [&](const std::vector<int>& loop) {
    double u = -1e300;
    for (int i : loop) u = std::max(u, face.points[i].u);
    return u;
  };
  std::sort(holes.begin(), holes.end(), [&](const std::vector<int>& a, const std::vector<int>& b) {
    return maxU(a) > maxU(b);
  });
  std::vector<std::vector<int>> polys = outers;
  for (const std::vector<int>& hole : holes) {
    int owner = -1;
    for (std::size_t o = 0; o < outers.size(); ++o)
      if (insideLoop(face.points[hole[0]], face.points, outers[o]) &&
          (owner < 0 || outerAreas[o] < outerAreas[owner]))
        owner = int(o);
    if (owner < 0) {
      std::fprintf(stderr, "make-letters: a hole without an outline is left out\n");
      continue;
    }
    bridgeHole(face.points, polys[owner], hole);
  }
  for (const std::vector<int>& poly : polys) clipEars(face.points, poly, face.triangles);
  return face;
}
