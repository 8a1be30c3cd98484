// A tube swept along a cubic B-spline: a closed profile carried along the curve by parallel-
// transported frames and written into a triangle mesh, unshared vertices with no normals.
//
//   SplineTube tube;                       // 16 segments, a circle of radius 0.25
//   tube.spline = kit::BSpline3f(points, 3, false, true);
//   tube.sampleSpline();                   // samples at t = 0, 1/16 ... 15/16 (t = 1 is not)
//   tube.buildFrames();                    // needs 3 samples or more
//   tube.buildMesh(mesh);                  // leaves `mesh` alone when there are no frames
//   kit::recalculateNormals(mesh);
//
// A frame's columns are the local x, y and z axes and the origin; z follows the curve, the
// profile lies in the local XY plane. The first frame's basis (x, y, tangent) is left-handed.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "kit/bspline.h"
#include "kit/tri_mesh.h"

// Replaces `profile` with 16 points of a circle of `radius` in the XY plane, starting on +x.
void buildCircleProfile(std::vector<glm::vec3>& profile, float radius);

class SplineTube {
 public:
  SplineTube();

  // Fills `points` and `tangents` with `segments` samples; t = 1 is never sampled.
  void sampleSpline();
  // Fills `frames`, one per point, or leaves it empty with fewer than three points or without a
  // tangent for every point (points set by hand rather than sampled).
  void buildFrames();
  // Rebuilds `mesh` from the frames and the profile: 4 vertices and 2 triangles for each profile
  // point of each pair of neighbouring rings. Untouched unless there are 3 or more frames, one per
  // point, and a profile.
  void buildMesh(kit::TriMesh& mesh) const;

  int segments = 16;
  kit::BSpline3f spline;
  std::vector<glm::vec3> profile;
  float endScale = 1.0f;
  float middleScale = 1.0f;
  std::vector<glm::vec3> points;
  std::vector<glm::vec3> tangents;
  std::vector<glm::mat4> frames;
};
