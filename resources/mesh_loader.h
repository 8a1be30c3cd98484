// The two loaders every drawing part uses: triangle meshes by base name and GLSL programs from a
// vertex and a fragment asset with a "#define" prefix. Both read assets through the package.
#pragma once

#include <string>

#include "kit/asset_folders.h"
#include "kit/gl_glsl_prog.h"
#include "kit/tri_mesh.h"

// Reads name + ".mesh". While the loose name + ".obj" exists the mesh is made from it, converted
// into the first asset folder's ".mesh" and read through the package, which records the OBJ's
// time and size: whenever the package holds no such record of this OBJ as it is now (the mesh is
// missing, the OBJ changed, or the mesh was stored from a loose file without it), and, where the
// package can keep no record, whenever the loose mesh is older than the OBJ. A ".mesh" that
// cannot be written is logged with the reason and served from memory. kit::AssetLoadExc when
// the OBJ file is missing too.
void loadMesh(const std::string& name, kit::TriMesh& mesh);
// The time and size of the file that the mesh loadMesh(name) serves is made from: its OBJ while
// there is one, else its loose mesh file; false when neither is there.
bool meshStamp(const std::string& name, kit::FileStamp& stamp);

// The program of prefix + vertex source and prefix + fragment source (the vertex asset is loaded
// first). kit::AssetLoadExc for a missing asset, kit::gl::GlslProgCompileExc for a bad source.
kit::gl::GlslProg loadShader(const std::string& vertexName, const std::string& fragmentName,
                             const std::string& prefix = "");
