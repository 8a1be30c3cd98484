// Ambient-occlusion baking over a chart atlas: every texel a chart covers casts cosine-weighted
// rays against all the room's triangles. Relies on chart.h, ray_bvh.h and the kit's images.
//
// The image holds the occlusion in red and green and each chart's tag in blue, so that shaders
// can tell materials apart within one mesh.
//
// Each texel draws its own fixed ray set, so the image is the same whatever the thread count.
// Texels no chart covers take their neighbours' values for `dilate` rings, so that filtering at a
// chart's edge reads no foreign colour; the rest stays white.
#pragma once

#include <vector>

#include "chart.h"
#include "kit/image.h"

struct BakeSettings {
  int size = 1024;          // atlas texels per side
  int rays = 48;            // per texel
  float distance = 100.0f;  // model units within which a hit occludes
  float bias = 0.05f;       // model units the ray starts above the surface
  int dilate = 3;
  float contrast = 1.0f;  // the stored value is occlusion raised to this power
};

// The packed charts of `meshes` baked into a size x size RGB image.
kit::Surface8u bakeOcclusion(const std::vector<const ChartMesh*>& meshes,
                             const BakeSettings& settings);
