// make-chick OUTPUT_FOLDER: polygonises the chick's distance function and writes chick.obj in
// scene units. Relies on chick_shape for the form, polygonise for the surface and obj_write.
#include <cstdio>
#include <filesystem>

#include "chick_shape.h"
#include "derived_assets.h"
#include "obj_write.h"
#include "polygonise.h"

namespace {

// Model units to scene units; with it the chick's bounding sphere is about 55 units across its
// radius, inside the zipper ball and the light's depth range.
constexpr float kChickScale = 30.0f;
// Brings the middle of the chick's bounding box near the origin, where the scene's light and
// zipper ball are centred. destructoChick.vert undoes it (with the scale) to find the beak, eyes
// and feet, so the two must change together.
constexpr float kChickOffset[3] = {0.0f, -0.47f, 0.085f};
// Fine enough for the toes and the tuft, about 50,000 triangles.
constexpr float kCellSize = 0.031f;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-chick OUTPUT_FOLDER\n");
    return 2;
  }
  // The program's mesh and its cluster cache both follow from the chick's triangles.
  if (!dropDerivedAssets(argv[1], {"chick.mesh", "chick.data"}, "make-chick")) return 1;
  kit::TriMesh mesh;
  polygonise(chickDistance, glm::vec3(kChickBoxLo[0], kChickBoxLo[1], kChickBoxLo[2]),
             glm::vec3(kChickBoxHi[0], kChickBoxHi[1], kChickBoxHi[2]), kCellSize, mesh);
  const glm::vec3 offset(kChickOffset[0], kChickOffset[1], kChickOffset[2]);
  for (glm::vec3& p : mesh.positions) p = (p + offset) * kChickScale;
  const std::filesystem::path path = std::filesystem::path(argv[1]) / "chick.obj";
  if (!writeObj(path, mesh)) {
    std::fprintf(stderr, "make-chick: could not write %s\n", path.c_str());
    return 1;
  }
  std::printf("chick.obj: %zu vertices, %zu triangles\n", mesh.positions.size(),
              mesh.indices.size() / 3);
  return 0;
}
