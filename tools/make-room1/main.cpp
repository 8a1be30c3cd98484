// Writes the first room's seven meshes (OBJ), the occlusion image they share, roomAo.png, and the
// logo quonGreebleHi into the folder given as argument. Relies on room1_model.cpp, logo_model.cpp
// and lightmap-bake.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "derived_assets.h"
#include "kit/image.h"
#include "logo_model.h"
#include "obj_write.h"
#include "occlusion_bake.h"
#include "room1_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-room1 OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  if (!dropDerivedAssets(
          folder,
          {"RoomBenchLegs.mesh", "RoomBenchSeating.mesh", "RoomFloors.mesh", "RoomLights.mesh",
           "Room1Lights.mesh", "RoomStageTop.mesh", "RoomWalls.mesh", "quonGreebleHi.mesh"},
          "make-room1"))
    return 1;
  try {
    const auto start = std::chrono::steady_clock::now();
    struct Part {
      const char* name;
      ChartMesh mesh;
    };
    Part parts[] = {
        {"RoomBenchLegs", buildRoomBenchLegs()}, {"RoomBenchSeating", buildRoomBenchSeating()},
        {"RoomFloors", buildRoomFloors()},       {"RoomLights", buildRoomLights()},
        {"Room1Lights", buildRoom1Lights()},     {"RoomStageTop", buildRoomStageTop()},
        {"RoomWalls", buildRoomWalls()}};
    std::vector<ChartMesh*> meshes;
    std::vector<const ChartMesh*> baked;
    for (Part& part : parts) {
      meshes.push_back(&part.mesh);
      baked.push_back(&part.mesh);
    }
    BakeSettings settings;
    settings.size = 1024;
    settings.rays = 40;
    settings.distance = 160.0f;
    settings.bias = 0.05f;
    settings.contrast = 1.2f;
    packCharts(meshes, settings.size, 2);
    kit::writePng(folder / "roomAo.png", bakeOcclusion(baked, settings));

    // The scene draws the room at half size, turned half a turn about y and lowered so that the
    // floor lies at y = -255; the meshes are stored in the space before that, so the shapes above
    // come out where they were modelled, with the floor at y = 0.
    const glm::mat4 toModel =
        glm::scale(glm::rotate(glm::mat4(1.0f), 3.14159265f, glm::vec3(0, 1, 0)), glm::vec3(2.0f));
    for (Part& part : parts) {
      transformCharts(part.mesh, toModel);
      writeObj(folder / (std::string(part.name) + ".obj"), toTriMesh(part.mesh));
    }
    writeObj(folder / "quonGreebleHi.obj", buildLogo());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("make-room1: %.1f s\n", seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-room1: %s\n", e.what());
    return 1;
  }
  return 0;
}
