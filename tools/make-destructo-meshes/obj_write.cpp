// Writes a triangle mesh as a Wavefront OBJ file with fixed-precision numbers, so that the same
// mesh always gives the same bytes. Relies on the kit's triangle mesh and file replacement.
#include "obj_write.h"

#include <cstdio>

#include "kit/file_replace.h"

bool writeObj(const std::filesystem::path& path, const kit::TriMesh& mesh) {
  return kit::replaceFilePrinted(path, [&](std::FILE* f) {
    const bool normals = mesh.normals.size() == mesh.positions.size() && !mesh.normals.empty();
    for (const glm::vec3& p : mesh.positions) std::fprintf(f, "v %.5f %.5f %.5f\n", p.x, p.y, p.z);
    if (normals) {
      for (const glm::vec3& n : mesh.normals) std::fprintf(f, "vn %.5f %.5f %.5f\n", n.x, n.y, n.z);
    }
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const unsigned a = mesh.indices[i] + 1, b = mesh.indices[i + 1] + 1,
                     c = mesh.indices[i + 2] + 1;
      if (normals) {
        std::fprintf(f, "f %u//%u %u//%u %u//%u\n", a, a, b, b, c, c);
      } else {
        std::fprintf(f, "f %u %u %u\n", a, b, c);
      }
    }
    return true;
  });
}
