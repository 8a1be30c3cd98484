// The room generators' baking library: charts packed inside the atlas without overlap, occlusion
// that darkens corners and repeats exactly, tags in the blue channel, and OBJ files the kit reads
// back as written. Relies on tools/lightmap-bake only.
#include <gtest/gtest.h>

#include <cmath>

#include "chart.h"
#include "kit/obj_loader.h"
#include "obj_write.h"
#include "occlusion_bake.h"
#include "tests/support/temp_dir.h"

namespace {

// A closed room seen from inside with a block on its floor, the block's top tagged.
ChartMesh roomWithBlock() {
  ChartMesh mesh;
  addBox(mesh, glm::vec3(-10, 0, -10), glm::vec3(10, 10, 10), kBoxAll, 1.0f, true);
  const std::size_t block = mesh.charts.size();
  addBox(mesh, glm::vec3(-2, 0, -2), glm::vec3(2, 3, 2), kBoxAll & ~kBoxBottom, 2.0f);
  tagCharts(mesh, block, 1.0f);
  return mesh;
}

// The image value at the texel under a point given by the chart's own corner weights.
const std::uint8_t* texelAt(const kit::Surface8u& image, const Chart& chart, glm::vec2 weights) {
  const glm::vec2 uv = glm::mix(glm::mix(chart.uvs[0], chart.uvs[1], weights.x),
                                glm::mix(chart.uvs[3], chart.uvs[2], weights.x), weights.y);
  return image.pixel(int(uv.x * image.width), int(uv.y * image.height));
}

TEST(LightmapBakeTest, PackedChartsLieInsideTheAtlasApartFromEachOther) {
  ChartMesh a = roomWithBlock(), b = roomWithBlock();
  addPatch(
      b, 16, 4, [](float u, float v) { return glm::vec3(u * 30.0f, v, std::sin(u * 6.0f)); }, 30.0f,
      1.0f, 3.0f);
  const int size = 128, pad = 2;
  packCharts({&a, &b}, size, pad);
  std::vector<const Chart*> charts;
  for (const ChartMesh* m : {&a, &b}) {
    for (const Chart& c : m->charts) charts.push_back(&c);
  }
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const Chart& c = *charts[i];
    EXPECT_GE(c.origin.x, pad);
    EXPECT_GE(c.origin.y, pad);
    EXPECT_LE(c.origin.x + c.size.x + pad, size);
    EXPECT_LE(c.origin.y + c.size.y + pad, size);
    for (const glm::vec2& uv : c.uvs) {
      EXPECT_GE(uv.x * size, c.origin.x - 1e-3f);
      EXPECT_LE(uv.x * size, c.origin.x + c.size.x + 1e-3f);
    }
    for (std::size_t j = i + 1; j < charts.size(); ++j) {
      const Chart& d = *charts[j];
      const bool apart = c.origin.x + c.size.x + 2 * pad <= d.origin.x ||
                         d.origin.x + d.size.x + 2 * pad <= c.origin.x ||
                         c.origin.y + c.size.y + 2 * pad <= d.origin.y ||
                         d.origin.y + d.size.y + 2 * pad <= c.origin.y;
      EXPECT_TRUE(apart) << "charts " << i << " and " << j;
    }
  }
  const kit::TriMesh mesh = toTriMesh(a);
  EXPECT_EQ(mesh.texCoords.size(), mesh.positions.size());
  EXPECT_EQ(mesh.numTriangles(), 11u * 2u);
}

TEST(LightmapBakeTest, OcclusionDarkensCornersRepeatsExactlyAndCarriesTags) {
  ChartMesh mesh = roomWithBlock();
  BakeSettings settings;
  settings.size = 128;
  settings.rays = 64;
  settings.distance = 6.0f;
  packCharts({&mesh}, settings.size, 2);
  const kit::Surface8u image = bakeOcclusion({&mesh}, settings);
  ASSERT_EQ(image.width, 128);
  // The ceiling (the shell's top face, its third chart): open in its middle, closed in its corner.
  const Chart& ceiling = mesh.charts[2];
  const int middle = texelAt(image, ceiling, glm::vec2(0.5f))[0];
  const int corner = texelAt(image, ceiling, glm::vec2(0.03f))[0];
  EXPECT_GT(middle, 230);
  EXPECT_LT(corner, middle - 60);
  // The floor right beside the block is darker than the floor far from it.
  const Chart& floor = mesh.charts[3];
  EXPECT_LT(texelAt(image, floor, glm::vec2(0.5f, 0.38f))[0],
            texelAt(image, floor, glm::vec2(0.5f, 0.2f))[0] - 30);
  EXPECT_EQ(texelAt(image, mesh.charts[6], glm::vec2(0.5f))[2], 255);  // the block is tagged
  EXPECT_EQ(texelAt(image, ceiling, glm::vec2(0.5f))[2], 0);
  EXPECT_EQ(bakeOcclusion({&mesh}, settings).pixels, image.pixels);
}

TEST(LightmapBakeTest, ObjFilesReadBackAsWritten) {
  ChartMesh charts = roomWithBlock();
  packCharts({&charts}, 64, 1);
  const kit::TriMesh mesh = toTriMesh(charts);
  testsupport::TempDir folder("lightmap-obj");
  writeObj(folder / "room.obj", mesh);
  kit::TriMesh back;
  kit::ObjOptions options;
  options.optimize = false;
  kit::loadObj(testsupport::readFile(folder / "room.obj"), back, options);
  ASSERT_EQ(back.indices.size(), mesh.indices.size());
  for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
    const std::uint32_t a = mesh.indices[i], b = back.indices[i];
    EXPECT_NEAR(glm::distance(back.positions[b], mesh.positions[a]), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(back.normals[b], mesh.normals[a]), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(back.texCoords[b], mesh.texCoords[a]), 0.0f, 1e-5f);
  }
  EXPECT_THROW(writeObj(folder / "absent" / "room.obj", mesh), std::runtime_error);
}

}  // namespace
