// Writes the second room's five meshes (OBJ) and the occlusion image they share, Room2Ao.png, into
// the folder given as argument. Relies on room2_model.cpp for the shapes and lightmap-bake.
#include <cstdio>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "derived_assets.h"
#include "kit/image.h"
#include "obj_write.h"
#include "occlusion_bake.h"
#include "room2_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-room2 OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  if (!dropDerivedAssets(folder,
                         {"Room2Ceiling.mesh", "Room2SpeakerLeft.mesh", "Room2SpeakerRight.mesh",
                          "Room2Triangles.mesh", "Room2Walls.mesh"},
                         "make-room2"))
    return 1;
  try {
    struct Part {
      const char* name;
      ChartMesh mesh;
    };
    Part parts[] = {{"Room2Ceiling", buildRoom2Ceiling()},
                    {"Room2SpeakerLeft", buildRoom2Speaker(-1)},
                    {"Room2SpeakerRight", buildRoom2Speaker(1)},
                    {"Room2Triangles", buildRoom2Triangles()},
                    {"Room2Walls", buildRoom2Walls()}};
    // The scene draws the room at half size turned half a turn about y; the meshes are stored
    // in the space before that, so the shapes above come out where they were modelled.
    const glm::mat4 toModel =
        glm::scale(glm::rotate(glm::mat4(1.0f), 3.14159265f, glm::vec3(0, 1, 0)), glm::vec3(2.0f));
    std::vector<ChartMesh*> meshes;
    std::vector<const ChartMesh*> baked;
    for (Part& part : parts) {
      transformCharts(part.mesh, toModel);
      meshes.push_back(&part.mesh);
      baked.push_back(&part.mesh);
    }
    BakeSettings settings;
    settings.size = 1024;
    settings.rays = 40;
    settings.distance = 260.0f;
    settings.bias = 0.1f;
    settings.contrast = 1.3f;
    packCharts(meshes, settings.size, 2);
    for (const Part& part : parts) {
      writeObj(folder / (std::string(part.name) + ".obj"), toTriMesh(part.mesh));
    }
    kit::writePng(folder / "Room2Ao.png", bakeOcclusion(baked, settings));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-room2: %s\n", e.what());
    return 1;
  }
  return 0;
}
