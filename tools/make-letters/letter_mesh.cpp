// Letter slabs: front and back faces from the face triangulation, sides from the outline loops,
// and their OBJ text. Relies on triangulate.h, and on kit/file_replace to replace the file whole.
#include "letter_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kit/file_replace.h"
#include "triangulate.h"

namespace {

constexpr double kCreaseCos = 0.77;  // outline turns sharper than about 40 degrees stay creased

struct Vec3 {
  double x, y, z;
};

Vec3 sub(const LetterVertex& a, const LetterVertex& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Adds triangle (a, b, c), turned so that its face normal agrees with the vertices' normals.
void addTriangle(LetterMesh& mesh, int a, int b, int c) {
  const LetterVertex& va = mesh.vertices[a];
  const Vec3 e1 = sub(mesh.vertices[b], va), e2 = sub(mesh.vertices[c], va);
  const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const double facing = n.x * va.nx + n.y * va.ny + n.z * va.nz;
  mesh.indices.insert(mesh.indices.end(), {a, facing >= 0 ? b : c, facing >= 0 ? c : b});
}

int addVertex(LetterMesh& mesh, double u, double y, double v, double nu, double ny, double nv) {
  // Glyph up (+v) is model -z; a normal's v part turns the same way.
  mesh.vertices.push_back({u, y, -v, nu, ny, -nv});
  return int(mesh.vertices.size()) - 1;
}

// The outward unit normal, in glyph coordinates, of the loop edge from p to q: the letter lies
// to the left of the edge, so outward is to its right.
Point2 edgeNormal(const Point2& p, const Point2& q) {
  const double du = q.u - p.u, dv = q.v - p.v, len = std::hypot(du, dv);
  return len > 0 ? Point2{dv / len, -du / len} : Point2{0, 0};
}

// The side normal at a loop point for the edge with normal `own`, next to the edge with normal
// `other`: their mean where the outline bends gently, `own` at a crease.
Point2 sideNormal(const Point2& own, const Point2& other) {
  if (own.u * other.u + own.v * other.v < kCreaseCos) return own;
  const double u = own.u + other.u, v = own.v + other.v, len = std::hypot(u, v);
  return {u / len, v / len};
}

// The loop moved inward by `distance`: each point along the mean of its two edges' normals, far
// enough that both edges move by about `distance`.
Loop insetLoop(const Loop& loop, double distance) {
  const std::size_t n = loop.size();
  Loop inset(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 before = edgeNormal(loop[(i + n - 1) % n], loop[i]);
    const Point2 after = edgeNormal(loop[i], loop[(i + 1) % n]);
    Point2 mean{before.u + after.u, before.v + after.v};
    const double len = std::hypot(mean.u, mean.v);
    mean = len > 1e-9 ? Point2{mean.u / len, mean.v / len} : after;
    const double reach = distance / std::max(mean.u * after.u + mean.v * after.v, 0.5);
    inset[i] = {loop[i].u - mean.u * reach, loop[i].v - mean.v * reach};
  }
  return inset;
}

}  // namespace

LetterMesh extrudeLetter(const std::vector<Loop>& loops, double depth, double bevel) {
  LetterMesh mesh;
  const double front = depth / 2, back = -depth / 2;
  const double sideFront = front - bevel, sideBack = back + bevel;
  constexpr double kChamfer = 0.70710678;  // the bevels lean at 45 degrees

  std::vector<Loop> insets;
  for (const Loop& loop : loops) insets.push_back(insetLoop(loop, bevel));
  const FaceTriangulation face = triangulateFace(insets);
  for (double y : {front, back}) {
    const int base = int(mesh.vertices.size());
    for (const Point2& p : face.points) addVertex(mesh, p.u, y, p.v, 0, y > 0 ? 1 : -1, 0);
    for (const auto& t : face.triangles) addTriangle(mesh, base + t[0], base + t[1], base + t[2]);
  }

  // One quad from (p1, y1)-(p2, y1) to (p2, y2)-(p1, y2) with normals (a, ny) and (b, ny), the
  // horizontal parts scaled by `across`.
  auto band = [&](const Point2& p1, const Point2& p2, double y1, const Point2& q1, const Point2& q2,
                  double y2, const Point2& a, const Point2& b, double across, double ny) {
    const int v1 = addVertex(mesh, p1.u, y1, p1.v, a.u * across, ny, a.v * across);
    const int v2 = addVertex(mesh, p2.u, y1, p2.v, b.u * across, ny, b.v * across);
    const int w2 = addVertex(mesh, q2.u, y2, q2.v, b.u * across, ny, b.v * across);
    const int w1 = addVertex(mesh, q1.u, y2, q1.v, a.u * across, ny, a.v * across);
    addTriangle(mesh, v1, w1, w2);
    addTriangle(mesh, v1, w2, v2);
  };

  for (std::size_t l = 0; l < loops.size(); ++l) {
    const Loop& loop = loops[l];
    const Loop& inset = insets[l];
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t i2 = (i + 1) % n;
      const Point2& p0 = loop[(i + n - 1) % n];
      const Point2& p1 = loop[i];
      const Point2& p2 = loop[i2];
      const Point2& p3 = loop[(i + 2) % n];
      const Point2 own = edgeNormal(p1, p2);
      const Point2 a = sideNormal(own, edgeNormal(p0, p1));
      const Point2 b = sideNormal(own, edgeNormal(p2, p3));
      band(p1, p2, sideFront, p1, p2, sideBack, a, b, 1.0, 0.0);
      band(inset[i], inset[i2], front, p1, p2, sideFront, a, b, kChamfer, kChamfer);
      band(p1, p2, sideBack, inset[i], inset[i2], back, a, b, kChamfer, -kChamfer);
    }
  }
  return mesh;
}

void writeObj(const LetterMesh& mesh, const std::filesystem::path& path) {
  const bool written = kit::replaceFilePrinted(path, [&](std::FILE* file) {
    std::fprintf(file, "# solid letter: front toward +y, top toward -z\n");
    // Printing -0 and 0 alike keeps the text the same whatever sign a zero picked up.
    auto num = [](double d) { return std::fabs(d) < 5e-7 ? 0.0 : d; };
    for (const LetterVertex& v : mesh.vertices)
      std::fprintf(file, "v %.6f %.6f %.6f\n", num(v.x), num(v.y), num(v.z));
    for (const LetterVertex& v : mesh.vertices)
      std::fprintf(file, "vn %.6f %.6f %.6f\n", num(v.nx), num(v.ny), num(v.nz));
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const int a = mesh.indices[i] + 1, b = mesh.indices[i + 1] + 1, c = mesh.indices[i + 2] + 1;
      std::fprintf(file, "f %d//%d %d//%d %d//%d\n", a, a, b, b, c, c);
    }
    return true;
  });
  if (!written) throw std::runtime_error("cannot write " + path.string());
}
