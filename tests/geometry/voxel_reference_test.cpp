// The smooth mesher against an independent marching cubes (scikit-image, run by Debian's python3)
// on the same grid and the same cubes: the two surfaces must have the same area within 1%.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glm/geometric.hpp>
#include <string>

#include "geometry/voxel_grid.h"
#include "kit/rand.h"
#include "tests/support/temp_dir.h"

namespace {

// Debian's interpreter, which is where python3-skimage installs.
const char* kPython = "/usr/bin/python3";

// The script reads the raw bytes back as an nz × ny × nx array, so x varies fastest. It drops the
// outermost cell on every face and runs marching cubes at level 128. It then prints one line: the
// surface area.
const char* kAreaScript = R"(
import sys
import numpy as np
from skimage import measure
path, nx, ny, nz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
v = np.fromfile(path, dtype=np.uint8).reshape(nz, ny, nx).astype(np.float32)
# The mesher's cubes have their corners on cells 1 .. n - 2 of each axis.
verts, faces, _, _ = measure.marching_cubes(v[1:nz - 1, 1:ny - 1, 1:nx - 1], level=128.0)
print(measure.mesh_surface_area(verts, faces))
)";

// Writes the grid and the script into `dir`, runs the script through `popen` and parses the first
// line it prints. It returns -1 when the pipe does not open, nothing is read or the interpreter
// exits with a nonzero status, so any real area is positive.
double runReferenceArea(const VoxelGrid& g, const std::string& dir) {
  const std::string gridPath = dir + "/grid.raw", scriptPath = dir + "/area.py";
  // One byte per cell, written in the grid's own order. The script's reshape only matches when
  // `cells` holds nx·ny·nz bytes laid out x first, then y, then z.
  std::ofstream(gridPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(g.cells.data()), std::streamsize(g.cells.size()));
  std::ofstream(scriptPath) << kAreaScript;
  // `popen` hands the command to the shell, so both paths are quoted. The sizes are plain
  // integers.
  const std::string command = std::string(kPython) + " " + testsupport::shellQuoted(scriptPath) +
                              " " + testsupport::shellQuoted(gridPath) + " " +
                              std::to_string(g.nx) + " " + std::to_string(g.ny) + " " +
                              std::to_string(g.nz);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  // One printed float fits easily in 128 bytes. `fgets` keeps only the first line.
  char line[128] = {0};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // An import error or any Python exception makes the interpreter exit nonzero, and that shows up
  // here.
  const int status = pclose(pipe);
  return read && status == 0 ? std::atof(line) : -1;
}

}  // namespace

TEST(VoxelReferenceTest, SmoothMeshAreaMatchesScikitImage) {
  char dirTemplate[] = "/tmp/quon-voxel-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;

  // A field like the baller's: soft balls of several sizes and a puddle, blurred.
  VoxelGrid* g = createVoxelGrid(64, 48, 64);
  // The fixed seed gives the same field on every run, so the 1% bound always checks the same
  // surface.
  kit::Rand rand(91);
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 c(8 + 48 * rand.nextFloat(), 6 + 30 * rand.nextFloat(),
                      8 + 48 * rand.nextFloat());
    g->addBall(c, glm::vec3(4 + 5 * rand.nextFloat()));
  }
  // A wide, flat ellipsoid centred on the y = 0 floor, with radii 32, 5 and 32, makes the puddle.
  g->addBall(glm::vec3(32, 0, 32), glm::vec3(32, 5, 32));
  // The blur comes before both meshes are made, so both read the same smoothed cells.
  g->blur(2);

  kit::TriMesh mesh;
  g->buildSmoothMesh(mesh);
  double area = 0;
  // Each triangle adds half the length of its edge cross product. This is the same sum
  // scikit-image's `mesh_surface_area` makes.
  for (std::size_t t = 0; t < mesh.numTriangles(); ++t) {
    const glm::vec3 a = mesh.positions[mesh.indices[3 * t]];
    const glm::vec3 b = mesh.positions[mesh.indices[3 * t + 1]];
    const glm::vec3 c = mesh.positions[mesh.indices[3 * t + 2]];
    area += 0.5 * glm::length(glm::cross(b - a, c - a));
  }
  // This runs before `destroyVoxelGrid` because it reads `g->cells`.
  const double reference = runReferenceArea(*g, dir);
  destroyVoxelGrid(g);
  // The two files go first; removing the directory only succeeds once it is empty.
  std::remove((dir + "/grid.raw").c_str());
  std::remove((dir + "/area.py").c_str());
  std::remove(dir.c_str());

  ASSERT_GT(reference, 0.0) << kPython << " with scikit-image (python3-skimage) did not answer";
  // This rules out a near-empty mesh whose small area could still fall within 1% of a small
  // reference.
  ASSERT_GT(area, 1000.0);
  EXPECT_NEAR(area / reference, 1.0, 0.01) << "ours " << area << ", scikit-image " << reference;
}
