// The triangle mesh's file layout, bounding volumes and normal recalculation.
// Relies on kit/tri_mesh only; the layout is checked against a writer of its own below.
#include "kit/tri_mesh.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Writes the ".mesh" layout field by field, independently of the kit's writer.
class LayoutWriter {
 public:
  explicit LayoutWriter(std::uint8_t version) { bytes.push_back(version); }
  void u32(std::uint32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  kit::Buffer bytes;

 private:
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

kit::TriMesh fullMesh() {
  kit::TriMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
  mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0.6f, 0.8f}};
  mesh.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  mesh.indices = {0, 1, 2, 2, 1, 3};
  return mesh;
}

}  // namespace

TEST(TriMeshFileTest, LayoutFromAnIndependentWriterReadsBack) {
  LayoutWriter w(1);
  for (std::uint32_t count : {3u, 3u, 3u, 3u}) w.u32(count);
  const float positions[9] = {0, 0, 0, 2, 0, 0, 0, 3, -1};
  const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 1, 0};
  const float uvs[6] = {0, 0, 1, 0, 0.25f, 0.75f};
  for (float v : positions) w.f32(v);
  for (float v : normals) w.f32(v);
  for (float v : uvs) w.f32(v);
  for (std::uint32_t i : {2u, 0u, 1u}) w.u32(i);
  ASSERT_EQ(w.bytes.size(), 17u + 12 * 3 + 12 * 3 + 8 * 3 + 4 * 3);

  kit::TriMesh mesh;
  mesh.colorsRGBA = {{1, 1, 1, 1}};  // reading clears every array, colours included
  kit::readMeshFile(w.bytes, mesh);
  ASSERT_EQ(mesh.positions.size(), 3u);
  EXPECT_EQ(mesh.positions[2], glm::vec3(0, 3, -1));
  EXPECT_EQ(mesh.normals[2], glm::vec3(0, 1, 0));
  EXPECT_EQ(mesh.texCoords[2], glm::vec2(0.25f, 0.75f));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{2, 0, 1}));
  EXPECT_TRUE(mesh.colorsRGBA.empty());

  // And the kit writes exactly these bytes for that mesh.
  EXPECT_EQ(kit::meshFileBytes(mesh), w.bytes);
}

TEST(TriMeshFileTest, RoundTripsWithAndWithoutOptionalArrays) {
  kit::TriMesh full = fullMesh();
  kit::TriMesh bare = fullMesh();
  bare.normals.clear();
  bare.texCoords.clear();
  bare.colorsRGB = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};  // colours are never stored
  for (const kit::TriMesh* source : {&full, &bare}) {
    kit::Buffer bytes = kit::meshFileBytes(*source);
    std::uint32_t counts[4];
    std::memcpy(counts, bytes.data() + 1, sizeof counts);
    EXPECT_EQ(counts[0], source->positions.size());
    EXPECT_EQ(counts[1], source->normals.size());
    EXPECT_EQ(counts[2], source->texCoords.size());
    EXPECT_EQ(counts[3], source->indices.size());
    kit::TriMesh back;
    kit::readMeshFile(bytes, back);
    EXPECT_EQ(back.positions, source->positions);
    EXPECT_EQ(back.normals, source->normals);
    EXPECT_EQ(back.texCoords, source->texCoords);
    EXPECT_EQ(back.indices, source->indices);
    EXPECT_TRUE(back.colorsRGB.empty());
  }
}

TEST(TriMeshFileTest, VersionByteIsIgnored) {
  kit::Buffer bytes = kit::meshFileBytes(fullMesh());
  for (std::uint8_t version : {0, 2, 255}) {
    bytes[0] = version;
    kit::TriMesh mesh;
    kit::readMeshFile(bytes, mesh);
    EXPECT_EQ(mesh.positions, fullMesh().positions) << int(version);
    EXPECT_EQ(mesh.indices, fullMesh().indices) << int(version);
  }
}

TEST(TriMeshFileTest, DamagedFilesThrowAndLeaveTheMeshEmpty) {
  const kit::Buffer good = kit::meshFileBytes(fullMesh());
  kit::TriMesh pastTheEnd = fullMesh();
  pastTheEnd.indices.back() = 9;  // past the four vertices
  const kit::Buffer badIndex = kit::meshFileBytes(pastTheEnd);
  kit::Buffer hugeCount = good;
  hugeCount[4] = 0x7f;  // vertex count of about two billion
  const kit::Buffer cases[] = {
      {},
      kit::Buffer(good.begin(), good.begin() + 10),
      kit::Buffer(good.begin(), good.end() - 1),
      badIndex,
      hugeCount,
  };
  for (const kit::Buffer& bytes : cases) {
    kit::TriMesh mesh = fullMesh();
    EXPECT_THROW(kit::readMeshFile(bytes, mesh), kit::MeshFileExc) << bytes.size();
    EXPECT_TRUE(mesh.positions.empty() && mesh.indices.empty());
  }
}

TEST(TriMeshTest, BoundingBoxAndSphere) {
  kit::TriMesh mesh;
  EXPECT_EQ(kit::calcBoundingBox(mesh).size(), glm::vec3(0.0f));
  mesh.positions = {{-1, 2, 0}, {3, 4, -2}, {1, 2, 2}};
  kit::AxisAlignedBox box = kit::calcBoundingBox(mesh);
  EXPECT_EQ(box.min, glm::vec3(-1, 2, -2));
  EXPECT_EQ(box.max, glm::vec3(3, 4, 2));
  kit::Sphere sphere = kit::calcBoundingSphere(mesh);
  EXPECT_EQ(sphere.center, glm::vec3(1, 3, 0));
  // The farthest position from the box centre, not half the box diagonal.
  EXPECT_FLOAT_EQ(sphere.radius, std::sqrt(4.0f + 1.0f + 4.0f));
}

TEST(TriMeshTest, RecalculatedNormalsSumUnitFaceNormals) {
  // Vertex 0 is shared by a large triangle facing +z and a small one facing +x: unit face
  // normals give the bisector, whereas area-weighted ones would lean towards +z.
  kit::TriMesh mesh;
  mesh.positions = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, -1}, {0, 1, 0}};
  mesh.indices = {0, 1, 2, 0, 3, 4};
  kit::recalculateNormals(mesh);
  ASSERT_EQ(mesh.normals.size(), 5u);
  const float s = std::sqrt(0.5f);
  EXPECT_NEAR(mesh.normals[0].x, s, 1e-6f);
  EXPECT_NEAR(mesh.normals[0].y, 0.0f, 1e-6f);
  EXPECT_NEAR(mesh.normals[0].z, s, 1e-6f);
  EXPECT_EQ(mesh.normals[1], glm::vec3(0, 0, 1));
  EXPECT_EQ(mesh.normals[3], glm::vec3(1, 0, 0));

  // A degenerate triangle adds nothing; an unused vertex keeps a zero normal.
  mesh.positions.push_back({5, 5, 5});
  mesh.indices = {0, 1, 1};
  kit::recalculateNormals(mesh);
  EXPECT_EQ(mesh.normals[0], glm::vec3(0.0f));
  EXPECT_EQ(mesh.normals[5], glm::vec3(0.0f));
}
