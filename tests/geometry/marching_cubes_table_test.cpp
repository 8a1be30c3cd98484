// The triangle table row by row: each row uses exactly the edges its cube index crosses, its
// triangles face from the inside corners to the outside ones, and rows fit together into a surface.
#include "geometry/marching_cubes_table.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <map>
#include <set>
#include <utility>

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

// A row is an open sheet per surface piece: every triangle side inside the cube is shared by two
// triangles that run it in opposite directions, and the sides left over lie on the cube's faces,
// where they pair up that face's crossed edges. The pairing on a face must follow from its four
// corners alone, or two cubes that share the face would cut it differently and leave a crack.
TEST(MarchingCubesTableTest, RowsCloseUpAndCutEachFaceAsItsCornersSay) {
  const int second[12] = {1, 2, 3, 0, 5, 6, 7, 4, 4, 5, 6, 7};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  auto onFace = [&](int e, int f) {
    int ends = 0;
    for (int c : faces[f]) ends += (c == e % 8) + (c == second[e]);
    return ends == 2;
  };
  using Sides = std::set<std::pair<int, int>>;
  std::map<std::pair<int, int>, Sides> cutOfFace;  // (face, its corners' bits) -> its sides
  for (int cube = 0; cube < 256; ++cube) {
    const std::int8_t* row = marchingCubesTriangles(cube);
    Sides sides;
    int triangles = 0;
    for (int i = 0; row[i] != -1; i += 3, ++triangles) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(sides.insert({row[i + k], row[i + (k + 1) % 3]}).second)
            << "cube " << cube << " runs side " << int(row[i + k]) << "-"
            << int(row[i + (k + 1) % 3]) << " twice the same way";
      }
    }
    Sides open;
    for (const auto& side : sides) {
      if (!sides.count({side.second, side.first})) open.insert(side);
    }
    for (const auto& side : open) {
      bool onOneFace = false;
      for (int f = 0; f < 6; ++f) onOneFace |= onFace(side.first, f) && onFace(side.second, f);
      EXPECT_TRUE(onOneFace) << "cube " << cube << " leaves side " << side.first << "-"
                             << side.second << " open inside the cube";
    }
    // Each piece is a disc bounded by one loop of open sides: n crossed edges in k loops take
    // n - 2k triangles.
    std::map<int, int> next;
    for (const auto& side : open) next[side.first] = side.second;
    int crossed = 0, loops = 0;
    for (int e = 0; e < 12; ++e) crossed += ((cube >> (e % 8)) ^ (cube >> second[e])) & 1;
    std::set<int> seen;
    for (const auto& start : next) {
      if (seen.count(start.first)) continue;
      ++loops;
      for (int e = start.first; seen.insert(e).second; e = next.count(e) ? next[e] : e) {
      }
    }
    EXPECT_EQ(int(next.size()), crossed) << "cube " << cube;
    EXPECT_EQ(triangles, crossed - 2 * loops) << "cube " << cube;

    for (int f = 0; f < 6; ++f) {
      int bits = 0;
      for (int k = 0; k < 4; ++k) bits |= ((cube >> faces[f][k]) & 1) << k;
      Sides cut;
      for (const auto& side : open) {
        if (onFace(side.first, f) && onFace(side.second, f)) cut.insert(side);
      }
      const auto known = cutOfFace.emplace(std::make_pair(f, bits), cut);
      EXPECT_EQ(known.first->second, cut) << "cube " << cube << " cuts face " << f
                                          << " unlike an earlier cube with the same corners";
    }
  }
}
