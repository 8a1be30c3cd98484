// Marching cubes over a signed distance function: the surface where it is zero, with shared edge
// vertices and normals from the function's gradient. Relies on geometry's triangle table.
#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "kit/tri_mesh.h"

// Negative inside, positive outside; smooth enough that its central differences give normals.
using DistanceFunction = std::function<float(const glm::vec3&)>;

// Samples `sdf` on a grid of cubes of edge `cell` over the box [lo, hi] and fills `mesh` with
// positions, unit normals and indices, triangles counter-clockwise seen from outside. Triangles
// that collapse to (nearly) nothing are left out.
void polygonise(const DistanceFunction& sdf, const glm::vec3& lo, const glm::vec3& hi, float cell,
                kit::TriMesh& mesh);
