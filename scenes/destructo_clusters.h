// The chick's per-corner data for its shader: corner tags with their signed noise, and the
// clusters that the chunks of the cluster mode move by. Relies on the kit's mesh and Perlin noise.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "kit/perlin.h"
#include "kit/tri_mesh.h"

// Snaps each triangle's centroid to the nearest jittered point of a 32^3 grid over the cube
// around chickSphere (jitter from destructoPerlin's dnoise) and gives each corner that point and
// the normalised sum of the face normals of every triangle that picked it. Outputs get N entries.
void buildChickClusters(const kit::TriMesh& mesh, const std::vector<glm::vec3>& faceCentroids,
                        const std::vector<glm::vec3>& faceNormals,
                        std::vector<glm::vec3>& clusterPositions,
                        std::vector<glm::vec3>& clusterNormals);

// Corner tags (0, 0, z), (1, 0, z), (0, 1, z) round each triangle, with the tags' third
// component still unset (0).
std::vector<glm::vec3> makeCornerTags(std::size_t cornerCount);

// The third component of every tag: the noise at the corner's source point (its triangle's
// centroid or cluster point), its sign flipped by bit 3 of a hash of that point.
void setCornerTagNoise(std::vector<glm::vec3>& tags, const std::vector<glm::vec3>& source,
                       const kit::Perlin& perlin);
