// The standard marching-cubes triangle table in the voxel meshers' corner and edge numbering.
// Corners: 0 (0,0,0), 1 (1,0,0), 2 (1,1,0), 3 (0,1,0), 4-7 the same at z + 1.
//
// Edge e joins corner e mod 8 and entry e of {1, 2, 3, 0, 5, 6, 7, 4, 4, 5, 6, 7}: edges 0-3 run
// round the bottom face, 4-7 round the top, 8-11 upwards. The cube index has bit i set when
// corner i is outside; a row lists up to five triangles as edge triples and ends with -1.
#pragma once

#include <cstdint>

// Corner offsets of a cube, and the two corners and axis of each edge.
inline constexpr int kCubeCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
inline constexpr int kCubeEdgeEnd[12] = {1, 2, 3, 0, 5, 6, 7, 4, 4, 5, 6, 7};
inline constexpr int kCubeEdgeAxis[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
// The corner an edge's key is taken from: its end nearer the origin.
inline constexpr int kCubeEdgeLower[12] = {0, 1, 3, 0, 4, 5, 7, 4, 0, 1, 2, 3};

// The row of the cube index (0..255): 16 entries, -1 after the last triangle.
const std::int8_t* marchingCubesTriangles(int cubeIndex);
