// Fuzz target for the ".mesh" reader: any input is read or refused with MeshFileExc, and a mesh
// it reads writes out and reads back to the same sizes.
#include "kit/tri_mesh.h"
#include "tests/fuzz/fuzz_harnesses.h"

int fuzz::meshFile(const std::uint8_t* data, std::size_t size) {
  kit::TriMesh mesh;
  try {
    kit::readMeshFile(kit::Buffer(data, data + size), mesh);
  } catch (const kit::MeshFileExc&) {
    return 0;
  }
  kit::TriMesh again;
  kit::readMeshFile(kit::meshFileBytes(mesh), again);
  if (again.positions.size() != mesh.positions.size() ||
      again.normals.size() != mesh.normals.size() ||
      again.texCoords.size() != mesh.texCoords.size() || again.indices != mesh.indices)
    fuzz::fail("a mesh file does not survive writing and reading back");
  return 0;
}
