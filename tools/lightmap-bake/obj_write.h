// Writing triangle meshes as Wavefront OBJ files, the form the program converts on first use.
// Relies on the kit's triangle mesh; the text is the same for the same mesh on every run.
#pragma once

#include <filesystem>

#include "kit/tri_mesh.h"

// Positions, texture coordinates and normals as the mesh holds them (each face corner refers to
// the same index in all three); throws std::runtime_error when the file cannot be written.
void writeObj(const std::filesystem::path& path, const kit::TriMesh& mesh);
