// The two loaders every drawing part uses: triangle meshes by base name and GLSL programs from a
// vertex and a fragment asset with a "#define" prefix. Both read assets through the package.
#pragma once

#include <string>

#include "kit/gl_glsl_prog.h"
#include "kit/tri_mesh.h"

// Reads name + ".mesh"; when neither the package nor a loose file has it, or it was made from an
// OBJ that has changed since (time or size), converts the loose name + ".obj", writes the ".mesh"
// into the first asset folder and reads it through the package, which records the OBJ it was
// made from. A ".mesh" that cannot be written is logged with the reason and served from memory.
// kit::AssetLoadExc when the OBJ file is missing too.
void loadMesh(const std::string& name, kit::TriMesh& mesh);

// The program of prefix + vertex source and prefix + fragment source (the vertex asset is loaded
// first). kit::AssetLoadExc for a missing asset, kit::gl::GlslProgCompileExc for a bad source.
kit::gl::GlslProg loadShader(const std::string& vertexName, const std::string& fragmentName,
                             const std::string& prefix = "");
