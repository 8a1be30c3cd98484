// The OBJ writer of the asset generators: "v", "vt", "vn" and "f" lines with fixed precision.
// Relies on the C library's formatting, which the generators never switch to another locale,
// and on kit/file_replace to replace the file whole.
#include "obj_write.h"

#include <cstdio>
#include <stdexcept>

#include "kit/file_replace.h"

void writeObj(const std::filesystem::path& path, const kit::TriMesh& mesh) {
  const bool written = kit::replaceFilePrinted(path, [&](std::FILE* f) {
    for (const glm::vec3& p : mesh.positions) std::fprintf(f, "v %.5f %.5f %.5f\n", p.x, p.y, p.z);
    const bool uv = mesh.texCoords.size() == mesh.positions.size();
    const bool n = mesh.normals.size() == mesh.positions.size();
    if (uv) {
      for (const glm::vec2& t : mesh.texCoords) std::fprintf(f, "vt %.6f %.6f\n", t.x, t.y);
    }
    if (n) {
      for (const glm::vec3& v : mesh.normals) std::fprintf(f, "vn %.5f %.5f %.5f\n", v.x, v.y, v.z);
    }
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      std::fputc('f', f);
      for (int k = 0; k < 3; ++k) {
        const unsigned c = mesh.indices[i + k] + 1;
        if (uv && n) {
          std::fprintf(f, " %u/%u/%u", c, c, c);
        } else if (uv) {
          std::fprintf(f, " %u/%u", c, c);
        } else if (n) {
          std::fprintf(f, " %u//%u", c, c);
        } else {
          std::fprintf(f, " %u", c);
        }
      }
      std::fputc('\n', f);
    }
    return true;
  });
  if (!written) throw std::runtime_error("cannot write " + path.string());
}
