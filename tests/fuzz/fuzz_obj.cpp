// Fuzz target for the OBJ loader: the first byte picks the options, the rest is the file. Any
// input loads or is refused with ObjLoadExc, and every index of a loaded mesh names a vertex.
#include "kit/obj_loader.h"
#include "tests/fuzz/fuzz_harnesses.h"

int fuzz::obj(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kit::ObjOptions options;
  options.includeNormals = data[0] & 1;
  options.includeTexCoords = data[0] & 2;
  options.optimize = data[0] & 4;
  kit::TriMesh mesh;
  try {
    kit::loadObj(kit::Buffer(data + 1, data + size), mesh, options);
  } catch (const kit::ObjLoadExc&) {
    return 0;
  }
  for (std::uint32_t index : mesh.indices)
    if (index >= mesh.numVertices()) fuzz::fail("an OBJ face index names no vertex");
  return 0;
}
