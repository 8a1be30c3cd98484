// Triangle-mesh builders (cylinder, sphere, plane grid) and two utilities over finished meshes,
// run once while a scene is set up. Pure geometry on kit::TriMesh; relies on glm only.
//
//   kit::TriMesh snake = makeCylinder(glm::ivec2(24, 1024));   // (slices, stacks)
//   kit::TriMesh sky = makeSphere(glm::ivec2(32, 16));
//   kit::TriMesh card = makePlaneGrid(glm::ivec2(1, 1));        // (columns, rows)
//   transformTriangleMesh(card, glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));
//
// The cylinder and the plane grid are triangle soups (every corner its own vertex, indices 0, 1,
// 2, ...); the sphere shares its vertices. Builders fill positions, normals, texture coordinates
// and indices, never colours. Running sums (ring heights, angles) are added up step by step, so
// the last ring of a cylinder may sit a rounding step past its nominal end.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "kit/tri_mesh.h"

// A fresh mesh holding the four arrays as given; their lengths are not compared.
kit::TriMesh makeTriangleMesh(const std::vector<std::uint32_t>& indices,
                              const std::vector<glm::vec3>& positions,
                              const std::vector<glm::vec3>& normals,
                              const std::vector<glm::vec2>& texCoords);

// Radius 1 around the y axis, y from -0.5 to 0.5, both ends closed. Side normals point outward,
// both cap normals into the cylinder; the caps carry u, v = (0, 0) below and (0, 1) on top.
// Slices and stacks must be at least 1.
kit::TriMesh makeCylinder(const glm::ivec2& resolution);

// Radius 1 about the origin with its poles on the z axis, texture coordinates projected along z.
// The last row closes onto the +z pole with one zero-area triangle per slice.
// Slices and stacks must be at least 1.
kit::TriMesh makeSphere(const glm::ivec2& resolution);

// The unit square of the XY plane about the origin, facing +z, split into columns x rows cells;
// a count of 0 gives an empty mesh.
kit::TriMesh makePlaneGrid(const glm::ivec2& resolution);

// Per corner (one entry per index): its triangle's centroid and unit face normal, the zero vector
// for a zero-area triangle. The mesh's indices must be valid.
void computeFaceCentroids(const kit::TriMesh& mesh, std::vector<glm::vec3>& centroids,
                          std::vector<glm::vec3>& normals);

// Positions through the full matrix with the perspective divide; normals through its upper-left
// 3x3 only, not renormalised, so a scale in the matrix scales them too.
void transformTriangleMesh(kit::TriMesh& mesh, const glm::mat4& matrix);
