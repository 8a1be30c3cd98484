// Writes a triangle mesh as a Wavefront OBJ file: positions, normals when the mesh has them, and
// one "f" line per triangle. Relies on the kit's triangle mesh; the text is the same on every run.
#pragma once

#include <filesystem>

#include "kit/tri_mesh.h"

// False when the file could not be written.
bool writeObj(const std::filesystem::path& path, const kit::TriMesh& mesh);
