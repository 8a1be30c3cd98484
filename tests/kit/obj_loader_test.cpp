// Wavefront OBJ loading: attributes as the file has them, shared corners, fans and bad files.
// Relies on kit/obj_loader.
#include "kit/obj_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

kit::Buffer bytesOf(const std::string& text) {
  return kit::Buffer(text.begin(), text.end());
}

// A unit quad as two triangles over four shared corners, normals and coordinates included.
const char* const kQuad =
    "# quad\n"
    "o quad\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "usemtl none\n"
    "f 1/1/1 2/2/1 3/3/1\r\n"
    "f 1/1/1 3/3/1 4/4/1\n";

}  // namespace

TEST(ObjLoaderTest, IdenticalCornersBecomeOneVertex) {
  struct Case {
    const char* name;
    std::string text;
    bool optimize;
    std::size_t vertices;
    bool normals, texCoords;
  };
  const Case cases[] = {
      {"shared quad", kQuad, true, 4, true, true},
      {"unshared quad", kQuad, false, 6, true, true},
      // Same positions with different normals stay apart.
      {"split normals",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 -1\n"
       "f 1//1 2//1 3//1\nf 1//2 3//2 2//2\n",
       true, 6, true, false},
      // Duplicate "v" lines with equal values still merge: identity is by value.
      {"duplicate lines", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 0\nf 1 2 3\nf 4 3 2\n", true, 3, false,
       false},
      // A pentagon becomes a fan of three triangles; negative indices count from the end.
      {"fan", "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf -5 -4 -3 -2 -1\n", true, 5, false,
       false},
  };
  for (const Case& c : cases) {
    kit::TriMesh mesh;
    kit::ObjOptions options;
    options.optimize = c.optimize;
    kit::loadObj(bytesOf(c.text), mesh, options);
    EXPECT_EQ(mesh.positions.size(), c.vertices) << c.name;
    EXPECT_EQ(mesh.normals.size(), c.normals ? c.vertices : 0u) << c.name;
    EXPECT_EQ(mesh.texCoords.size(), c.texCoords ? c.vertices : 0u) << c.name;
    for (std::uint32_t index : mesh.indices) EXPECT_LT(index, mesh.positions.size()) << c.name;
  }
}

TEST(ObjLoaderTest, CornersKeepTheirOwnAttributes) {
  kit::TriMesh mesh;
  kit::loadObj(bytesOf(kQuad), mesh);
  ASSERT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(mesh.positions[2], glm::vec3(1, 1, 0));
  EXPECT_EQ(mesh.texCoords[3], glm::vec2(0, 1));  // as in the file, not flipped
  EXPECT_EQ(mesh.normals[1], glm::vec3(0, 0, 1));

  kit::ObjOptions without;
  without.includeNormals = without.includeTexCoords = false;
  kit::loadObj(bytesOf(kQuad), mesh, without);
  EXPECT_EQ(mesh.positions.size(), 4u);
  EXPECT_TRUE(mesh.normals.empty() && mesh.texCoords.empty());
}

TEST(ObjLoaderTest, MalformedFilesThrow) {
  const char* const cases[] = {
      "v 0 0 0\nv 1 0 0\nf 1 2 3\n",                 // index past the positions
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0 1 2\n",        // OBJ indices start at 1
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2/1 3/1\n",  // no "vt" lines to refer to
      "v 0 0\nf 1 1 1\n",                            // short vertex
      "v 0 zero 0\n",                                // not a number
      "v 0 0 0\nf 1 1\n",                            // two corners
  };
  for (const char* text : cases) {
    kit::TriMesh mesh;
    EXPECT_THROW(kit::loadObj(bytesOf(text), mesh), kit::ObjLoadExc) << text;
  }
}
