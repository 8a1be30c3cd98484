// The triangle table row by row: each row uses exactly the edges its cube index crosses, and its
// triangles face from the inside corners to the outside ones.
#include "geometry/marching_cubes_table.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

TEST(MarchingCubesTableTest, RowsCutTheCrossedEdgesFacingOutward) {
  const int second[12] = {1, 2, 3, 0, 5, 6, 7, 4, 4, 5, 6, 7};
  const glm::vec3 offset[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (int cube = 0; cube < 256; ++cube) {
    auto outside = [cube](int corner) { return (cube >> corner) & 1; };
    unsigned crossed = 0;
    for (int e = 0; e < 12; ++e) {
      if (outside(e % 8) != outside(second[e])) crossed |= 1u << e;
    }
    const std::int8_t* row = marchingCubesTriangles(cube);
    unsigned used = 0;
    int length = 0;
    while (length < 16 && row[length] != -1) ++length;
    ASSERT_LT(length, 16) << "cube " << cube;
    ASSERT_EQ(length % 3, 0) << "cube " << cube;
    for (int i = 0; i < length; i += 3) {
      glm::vec3 p[3];
      float facing = 0;
      for (int k = 0; k < 3; ++k) {
        const int e = row[i + k];
        used |= 1u << e;
        const int a = e % 8, b = second[e];
        p[k] = (offset[a] + offset[b]) * 0.5f;
      }
      const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
      for (int k = 0; k < 3; ++k) {
        const int e = row[i + k];
        const int in = outside(e % 8) ? second[e] : e % 8;
        const int out = outside(e % 8) ? e % 8 : second[e];
        facing += glm::dot(n, offset[out] - offset[in]);
      }
      EXPECT_GT(facing, 0.0f) << "cube " << cube << " triangle " << i / 3;
    }
    EXPECT_EQ(used, crossed) << "cube " << cube;
  }
}
