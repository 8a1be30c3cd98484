// Stroke outlines: the distance to the strokes sampled on a grid, its pen-radius level traced
// by marching squares into closed loops, and the loops thinned to a tolerance.
// Relies on glyph_strokes.h; deterministic, as it uses only double arithmetic in a fixed order.
#include "outline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

double segmentDistance(const Point2& p, const Point2& a, const Point2& b) {
  const double du = b.u - a.u, dv = b.v - a.v;
  const double len2 = du * du + dv * dv;
  double t = len2 > 0.0 ? ((p.u - a.u) * du + (p.v - a.v) * dv) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.u - (a.u + t * du), p.v - (a.v + t * dv));
}

double strokeDistance(const std::vector<Stroke>& strokes, const Point2& p) {
  double d = std::numeric_limits<double>::max();
  for (const Stroke& s : strokes) {
    if (s.size() == 1) d = std::min(d, std::hypot(p.u - s[0].u, p.v - s[0].v));
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
      d = std::min(d, segmentDistance(p, s[i], s[i + 1]));
  }
  return d;
}

double pointLineDistance(const Point2& p, const Point2& a, const Point2& b) {
  return segmentDistance(p, a, b);
}

// Keeps a loop's points while the ones skipped between two kept points stay within `tolerance`
// of the chord joining them.
Loop simplify(const Loop& loop, double tolerance) {
  const std::size_t n = loop.size();
  if (n < 8) return loop;
  Loop out;
  std::size_t i = 0;
  while (i < n) {
    out.push_back(loop[i]);
    std::size_t j = i + 2;
    for (; j <= n; ++j) {
      const Point2& end = loop[j % n];
      bool fits = true;
      for (std::size_t k = i + 1; k < j && fits; ++k)
        fits = pointLineDistance(loop[k % n], loop[i], end) <= tolerance;
      if (!fits) break;
    }
    i = j - 1;
  }
  return out;
}

}  // namespace

double signedArea(const Loop& loop) {
  double a = 0.0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Point2& p = loop[i];
    const Point2& q = loop[(i + 1) % loop.size()];
    a += p.u * q.v - q.u * p.v;
  }
  return 0.5 * a;
}

std::vector<Loop> strokeOutline(const std::vector<Stroke>& strokes, double pen, double cell,
                                double tolerance) {
  if (strokes.empty()) return {};
  double u0 = std::numeric_limits<double>::max(), v0 = u0, u1 = -u0, v1 = -u0;
  for (const Stroke& s : strokes)
    for (const Point2& p : s) {
      u0 = std::min(u0, p.u), v0 = std::min(v0, p.v);
      u1 = std::max(u1, p.u), v1 = std::max(v1, p.v);
    }
  // A margin of whole cells beyond the pen keeps the grid's border outside, so every loop closes.
  const double margin = pen + 3 * cell;
  u0 -= margin, v0 -= margin;
  const int nu = int(std::ceil((u1 + margin - u0) / cell)) + 1;
  const int nv = int(std::ceil((v1 + margin - v0) / cell)) + 1;

  // Signed distance to the pen's edge, negative inside; never exactly zero, so that every
  // crossing lies strictly inside a grid edge.
  std::vector<double> f(std::size_t(nu) * nv);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      double d = strokeDistance(strokes, {u0 + i * cell, v0 + j * cell}) - pen;
      if (d == 0.0) d = 1e-12;
      f[std::size_t(j) * nu + i] = d;
    }
  auto at = [&](int i, int j) { return f[std::size_t(j) * nu + i]; };
  auto corner = [&](int i, int j) { return Point2{u0 + i * cell, v0 + j * cell}; };

  // Grid edge ids: 2k for the edge from grid point k to its right, 2k + 1 to the one above.
  auto crossing = [&](int i, int j, int edge, long* id) {
    // Cell edges counter-clockwise: bottom, right, top, left.
    static const int kFrom[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const int kTo[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const int ai = i + kFrom[edge][0], aj = j + kFrom[edge][1];
    const int bi = i + kTo[edge][0], bj = j + kTo[edge][1];
    const int li = std::min(ai, bi), lj = std::min(aj, bj);
    *id = 2L * (long(lj) * nu + li) + (ai == bi ? 1 : 0);
    const double fa = at(ai, aj), fb = at(bi, bj);
    const double t = fa / (fa - fb);
    const Point2 a = corner(ai, aj), b = corner(bi, bj);
    return Point2{a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
  };

  std::map<long, long> next;  // crossing id -> the crossing its segment runs to
  std::map<long, Point2> where;
  for (int j = 0; j + 1 < nv; ++j)
    for (int i = 0; i + 1 < nu; ++i) {
      const bool in[4] = {at(i, j) < 0, at(i + 1, j) < 0, at(i + 1, j + 1) < 0, at(i, j + 1) < 0};
      // Crossings on the cell's edges, counter-clockwise; each leaves or enters the letter.
      int leaving[2], entering[2], nl = 0, ne = 0;
      for (int e = 0; e < 4; ++e) {
        if (in[e] == in[(e + 1) % 4]) continue;
        if (in[e])
          leaving[nl++] = e;
        else
          entering[ne++] = e;
      }
      if (nl == 0) continue;
      long idL[2], idE[2];
      Point2 pL[2], pE[2];
      for (int k = 0; k < nl; ++k) pL[k] = crossing(i, j, leaving[k], &idL[k]);
      for (int k = 0; k < ne; ++k) pE[k] = crossing(i, j, entering[k], &idE[k]);
      // With the inside on the left, a segment runs from where the walk around the cell leaves
      // the letter to where it enters again. At a saddle the cell's centre decides whether the
      // two inside corners join (each segment then cuts off an outside corner).
      for (int k = 0; k < nl; ++k) {
        int pair = 0;
        if (nl == 2) {
          const double centre = 0.25 * (at(i, j) + at(i + 1, j) + at(i + 1, j + 1) + at(i, j + 1));
          const int e = leaving[k];
          // The entering crossing on the edge after the leaving one closes an outside corner;
          // the one on the edge before it closes an inside corner.
          const int wanted = centre < 0 ? (e + 1) % 4 : (e + 3) % 4;
          pair = entering[0] == wanted ? 0 : 1;
        }
        next[idL[k]] = idE[pair];
        where[idL[k]] = pL[k];
        where[idE[pair]] = pE[pair];
      }
    }

  std::vector<Loop> loops;
  while (!next.empty()) {
    Loop loop;
    const long start = next.begin()->first;
    long id = start;
    do {
      loop.push_back(where[id]);
      const auto it = next.find(id);
      if (it == next.end()) break;
      id = it->second;
      next.erase(it);
    } while (id != start);
    if (loop.size() >= 3) loops.push_back(simplify(loop, tolerance));
  }
  return loops;
}
