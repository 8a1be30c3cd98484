// Wavefront OBJ reading into the kit's triangle mesh: positions, and normals and texture
// coordinates as the file has them; polygons become triangle fans, groups and materials are
// ignored.
//
// With `optimize` on, face corners with an identical position, normal and texture coordinate
// share one vertex; off, every corner is a vertex of its own. Normals (texture coordinates) are
// loaded when asked for and the file has "vn" ("vt") lines; corners without one get zeros.
// Malformed files (a face index outside the file's lists, an unreadable number) throw ObjLoadExc.
//
//   kit::TriMesh mesh;
//   kit::loadObj(kit::loadAsset("chick.obj")->buffer(), mesh);
#pragma once

#include <stdexcept>
#include <string>

#include "kit/buffer.h"
#include "kit/tri_mesh.h"

namespace kit {

struct ObjLoadExc : std::runtime_error {
  explicit ObjLoadExc(const std::string& what) : std::runtime_error(what) {}
};

struct ObjOptions {
  bool includeNormals = true;
  bool includeTexCoords = true;
  bool optimize = true;
};

// Clears `mesh`, then fills it with the file's triangles.
void loadObj(const Buffer& bytes, TriMesh& mesh, const ObjOptions& options = {});

}  // namespace kit
